#pragma once
// The actor part that owns the visible model: loads an ActorObject from the pools or the asset
// manager (at once or over frames), places it under the actor, scales the actor by the product of
// the model, play and actor factors, derives the collision radius and blends the play scale.
#include <memory>
#include <string>

#include "actors/ActorComponent.h"
#include "actors/ActorObject.h"
#include "data/AssetManager.h"
#include "data/ObjectPoolManager.h"
#include "engine/Routine.h"
#include "engine/res/Resources.h"
#include "framework/EventEx.h"

namespace Tamri {

class ActorModel : public ActorComponent {
public:
    static constexpr float DEFAULT_RADIUS = 0.3f;
    static constexpr float DEFAULT_SQR_RADIUS = 0.09f;

    ActorModel() = default;

    ActorObject* actorObject() const { return m_actorObject.get(); }
    bool isModelLoaded() const noexcept { return m_bModelLoadCompleted; }
    float playScale() const noexcept { return m_fPlayScale; }
    void playScale(float value);
    float actorRadius() const noexcept { return m_fActorRadius; }
    float actorSqrRadius() const noexcept { return m_fActorSqrRadius; }

    void LoadModel(const std::string& szPath);
    void LoadModelAsync(const std::string& szPath, EventEx::On<ActorModel*> onLoadComplete);
    void UnloadModel();
    void UnloadModelAndStopLoading();
    void CreateModel(const std::string& szPath);
    void CreateModelAsync(const std::string& szPath, EventEx::On<ActorModel*> onLoadComplete);
    void DeleteModelAndStopLoading();

    engine::Transform* GetNode(ActorObject::NODE eNode);

    void SetActorScale(float fScale);
    void ExpandRadius(float fValue);
    void BlendScale(float fScale, float fDuration, bool bUnscaledTime = false);
    void StopBlendScale();
    engine::Routine CoBlendScale(float fScale, float fDuration, bool bUnscaledTime);
    void ApplyScale();

    void InitActor(const std::shared_ptr<IActorData>& actorData) override;
    void Clear() override;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    void OnLoadComplete(ActorObject* obj);
    void ForgetAssetLoad();
    void UpdateAssetAsync();

    engine::Ref<ActorObject> m_actorObject;
    bool m_bModelLoadCompleted = false;
    std::shared_ptr<ObjectRequest> m_reqModel;
    EventEx::On<ActorModel*> m_onLoadComplete;
    std::shared_ptr<AssetRequest<engine::Prefab>> m_reqAsset;
    engine::RoutineHandle m_coScale;
    float m_fActorScale = 1.f;
    float m_fPlayScale = 1.f;
    float m_fModelScale = 1.f;
    float m_fActorRadius = DEFAULT_RADIUS;
    float m_fActorSqrRadius = DEFAULT_SQR_RADIUS;
};

} // namespace Tamri
