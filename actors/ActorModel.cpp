/*
 * Loads and swaps an actor's model object and keeps its scale and radii in step. There are two
 * sources: the Load methods take instances from the pools, and the Create methods build them
 * through the asset manager. Asynchronous requests are polled in OnUpdate, and finished instances
 * from either source go through OnLoadComplete, which attaches the model, applies the scale and
 * calls the waiting callback. Both sources share that one callback slot. The scale is a product of
 * three factors, and a change to the play or actor factor runs ApplyScale again.
 */
#include "actors/ActorModel.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "framework/Debug.h"

namespace Tamri {

void ActorModel::OnCreate() {
    // The base call finds the controller, which the next line needs to register this part.
    ActorComponent::OnCreate();
    if (IActorController* c = actorController()) c->model(this);
}

void ActorModel::InitActor(const std::shared_ptr<IActorData>& actorData) {
    // Only stored here; it takes effect at the next ApplyScale, for instance when a model finishes
    // loading.
    if (actorData) m_fModelScale = actorData->modelScale();
}

void ActorModel::Clear() {
    UnloadModelAndStopLoading();
    // A request left pending would build a model for an actor that has already been cleared.
    ForgetAssetLoad();
    UnloadModel();
    StopBlendScale();
}

void ActorModel::ForgetAssetLoad() {
    // The callback is dropped only if an asset request is pending, since otherwise it may belong
    // to a pool load.
    if (m_reqAsset) {
        m_onLoadComplete = nullptr;
        m_reqAsset.reset();
    }
}

// ----- loads from the pools

void ActorModel::LoadModel(const std::string& szPath) {
    UnloadModelAndStopLoading();
    ManagedObject* mo = ObjectPoolManager::PopInstance(szPath);
    auto* obj = dynamic_cast<ActorObject*>(mo);
    if (mo && !obj) ObjectPoolManager::PushInstance(mo); // not a model: back to its pool
    OnLoadComplete(obj);
}

void ActorModel::LoadModelAsync(const std::string& szPath, EventEx::On<ActorModel*> onLoadComplete) {
    UnloadModelAndStopLoading();
    // Stored after the unload above, which may empty this slot.
    m_onLoadComplete = std::move(onLoadComplete);
    m_reqModel = ObjectRequest::PopInstanceAsync(szPath);
    if (!m_reqModel) {
        // No request means nothing to wait for: the load counts as completed, and the callback is
        // dropped without being called.
        m_bModelLoadCompleted = true;
        m_onLoadComplete = nullptr;
        Debug::LogErrorFormat("{0}.LoadModelAsync() is failed. ObjectRequest.PopInstanceAsync({1}) is failed.",
                              gameObject().name(), szPath);
    }
}

void ActorModel::OnLoadComplete(ActorObject* obj) {
    m_bModelLoadCompleted = true;
    if (ActorObject* old = m_actorObject.get(); old && old != obj) {
        old->ClearActor();
        ObjectPoolManager::PushInstance(old);
    }
    // Set before ApplyScale, which reads the radius from this object.
    m_actorObject = obj;
    if (!obj) {
        Debug::LogError("ActorModel.OnLoadComplete(null) - not exist model.");
        return;
    }
    obj->InitActor(actorController());
    ApplyScale();
    if (m_onLoadComplete) {
        // Moved out before the call, so the callback can start another load and store a new
        // callback without losing it.
        auto call = std::move(m_onLoadComplete);
        m_onLoadComplete = nullptr;
        call.Invoke(this);
    }
}

void ActorModel::UnloadModel() {
    m_bModelLoadCompleted = false;
    if (ActorObject* obj = m_actorObject.get()) {
        obj->ClearActor();
        // Pooled models go back to their pool, while those made by the asset manager belong to no
        // pool and are destroyed.
        if (obj->isManaged()) ObjectPoolManager::PushInstance(obj);
        else engine::Destroy(&obj->gameObject());
    }
    m_actorObject = nullptr;
}

// Cancels only a pool request; an asset request is dropped by ForgetAssetLoad.
void ActorModel::UnloadModelAndStopLoading() {
    if (m_reqModel) {
        m_reqModel->Cancel();
        m_reqModel.reset();
        m_onLoadComplete = nullptr;
    }
    UnloadModel();
}

// ----- loads from the asset manager

void ActorModel::CreateModel(const std::string& szPath) {
    ForgetAssetLoad();
    UnloadModel();
    OnLoadComplete(AssetManager::CreateInstance<ActorObject>(szPath));
}

void ActorModel::CreateModelAsync(const std::string& szPath, EventEx::On<ActorModel*> onLoadComplete) {
    ForgetAssetLoad();
    UnloadModel();
    m_onLoadComplete = std::move(onLoadComplete);
    // Requests the prefab rather than an instance; UpdateAssetAsync instantiates it once the
    // request is done.
    m_reqAsset = AssetManager::LoadAssetAsync<engine::Prefab>(szPath);
    if (!m_reqAsset) {
        m_bModelLoadCompleted = true;
        m_onLoadComplete = nullptr;
        Debug::LogErrorFormat("{0}.CreateModelAsync() is failed. AssetManager.LoadAssetAsync({1}) is failed.",
                              gameObject().name(), szPath);
    }
}

void ActorModel::DeleteModelAndStopLoading() {
    ForgetAssetLoad();
    UnloadModel();
}

void ActorModel::UpdateAssetAsync() {
    if (!m_reqAsset || !m_reqAsset->isDone()) return;
    // Taken out of the member first, so a callback that starts a new request does not have it
    // overwritten here.
    auto req = std::move(m_reqAsset);
    m_reqAsset.reset();
    auto prefab = req->asset();
    if (!prefab) {
        Debug::LogErrorFormat("{0}.UpdateAssetAsync() is failed. m_reqAsset.asset is null.", gameObject().name());
        return;
    }
    engine::GameObject* go = prefab->Instantiate();
    ActorObject* obj = go ? go->GetComponent<ActorObject>() : nullptr;
    if (go && !obj) engine::Destroy(go); // not a model
    OnLoadComplete(obj);
}

void ActorModel::OnUpdate() {
    if (m_reqModel && m_reqModel->isDone()) {
        // Released before completion for the same reason as in UpdateAssetAsync.
        auto req = std::move(m_reqModel);
        m_reqModel.reset();
        ManagedObject* mo = req->instance();
        auto* obj = dynamic_cast<ActorObject*>(mo);
        if (mo && !obj) ObjectPoolManager::PushInstance(mo);
        OnLoadComplete(obj);
    }
    UpdateAssetAsync();
}

// ----- nodes

engine::Transform* ActorModel::GetNode(ActorObject::NODE eNode) {
    if (ActorObject* obj = m_actorObject.get()) {
        switch (eNode) {
        case ActorObject::NODE::HEIGHT: return obj->nodeHeight();
        case ActorObject::NODE::CENTER: return obj->nodeCenter();
        case ActorObject::NODE::WEAPON_TOP: return obj->nodeWeaponTop();
        case ActorObject::NODE::WEAPON_BOTTOM: return obj->nodeWeaponBottom();
        default: break;
        }
    }
    // Without a model, or for a node not listed above, callers get the actor's own transform.
    return &transform();
}

// ----- scale and radius

void ActorModel::playScale(float value) {
    if (value == m_fPlayScale) return;
    m_fPlayScale = value;
    ApplyScale();
}

void ActorModel::SetActorScale(float fScale) {
    m_fActorScale = fScale;
    ApplyScale();
}

void ActorModel::ApplyScale() {
    // With factors 2, 1 and 1.5, s is 3. A model radius of 0.5 then gives an actor radius of 1.5,
    // while movement receives the unscaled 0.5.
    const float s = m_fModelScale * m_fPlayScale * m_fActorScale;
    transform().localScale = glm::vec3(s);
    ActorObject* obj = m_actorObject.get();
    const float r = obj ? obj->radius() : 0.f;
    float moveRadius;
    if (obj && r > 0.f) {
        m_fActorRadius = s * r;
        moveRadius = r;
    } else {
        m_fActorRadius = DEFAULT_RADIUS;
        // Divides so that the radius times s gives the default again: at s = 2 movement gets half
        // of it. The test avoids dividing by zero.
        moveRadius = s > 0.f ? DEFAULT_RADIUS / s : DEFAULT_RADIUS;
    }
    m_fActorSqrRadius = m_fActorRadius * m_fActorRadius;
    if (IActorController* c = actorController())
        if (IActorMovement* m = c->movement()) m->radius(moveRadius);
}

// Adds fValue to the actor radius and its share before scaling to movement: 0.6 at scale 3 adds
// 0.2 there. The next ApplyScale works out both radii afresh and drops the addition.
void ActorModel::ExpandRadius(float fValue) {
    if (fValue == 0.f) return;
    m_fActorRadius += fValue;
    m_fActorSqrRadius = m_fActorRadius * m_fActorRadius;
    if (IActorController* c = actorController()) {
        if (IActorMovement* m = c->movement()) {
            float x = transform().localScale[0];
            m->radius(m->radius() + (x > 0.f ? fValue / x : fValue));
        }
    }
}

void ActorModel::BlendScale(float fScale, float fDuration, bool bUnscaledTime) {
    // Two blends at once would both write the play scale.
    StopBlendScale();
    m_coScale = StartRoutine(CoBlendScale(fScale, fDuration, bUnscaledTime));
}

void ActorModel::StopBlendScale() {
    if (m_coScale.running()) StopRoutine(m_coScale);
    m_coScale = {};
}

engine::Routine ActorModel::CoBlendScale(float fScale, float fDuration, bool bUnscaledTime) {
    // Short, zero and negative durations jump straight to the target, which also keeps the
    // division below away from zero.
    if (fDuration < 0.05f) {
        playScale(fScale);
        co_return;
    }
    auto now = [bUnscaledTime] { return bUnscaledTime ? engine::Time::unscaledTime() : engine::Time::time(); };
    // Starts from the current scale, so a blend that replaces another goes on without a jump.
    const float start = m_fPlayScale;
    const double startTime = now();
    float progress = 0.f;
    co_yield nullptr;
    for (;;) {
        // Blending from 1 to 3 over 2 seconds, after 0.5 seconds progress is 0.25 and the scale
        // 1.5. The clamp makes a late frame end exactly at full progress.
        progress = std::clamp(static_cast<float>((now() - startTime) / fDuration), 0.f, 1.f);
        playScale(start + (fScale - start) * progress);
        if (!(progress < 1.f)) {
            m_coScale = {};
            co_return;
        }
        co_yield nullptr;
    }
}

} // namespace Tamri
