#pragma once
// A simple 2D particle system drawn as a UI graphic, in the local space of its object.
// Particles are emitted in bursts (at set times of the system's cycle) and at a steady rate,
// fly with a start speed in a cone, fall with gravity, fade and scale over their life.
// It draws its own random numbers (a fixed seed per system), so effects never disturb the game's
// random source.
#include "engine/ui/Graphic.h"
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <random>
#include <vector>

namespace engine::ui {

class ParticleSystem : public Graphic {
public:
    enum class StopBehavior { StopEmitting, StopEmittingAndClear };
    struct Burst {
        float time = 0;
        int count = 10;
    };

    ParticleSystem();

    // ----- main
    float duration = 1.f; // length of one cycle
    bool looping = false;
    bool playOnEnable = true;
    float simulationSpeed = 1.f;
    bool useUnscaledTime = false;
    int maxParticles = 200;
    glm::vec2 startLifetime{0.5f, 1.f}; // seconds, a range
    glm::vec2 startSpeed{100.f, 200.f}; // canvas units per second
    glm::vec2 startSize{8.f, 16.f};
    glm::vec2 startRotation{0.f, 0.f}; // degrees
    glm::vec2 angularVelocity{0.f, 0.f}; // degrees per second
    Color startColor = Color::White();
    Color endColor = Color(1, 1, 1, 0); // colour at the end of a particle's life
    float endSizeMultiplier = 1.f;
    glm::vec2 gravity{0.f, 0.f}; // units per second squared (y up)
    float drag = 0.f; // velocity lost per second (fraction)
    // ----- emission
    float rateOverTime = 0.f; // particles per second while emitting
    std::vector<Burst> bursts{Burst{}};
    // ----- shape: emitted around the object's pivot within `radius`, moving in a cone
    float radius = 0.f;
    float direction = 90.f; // degrees, 90 is up
    float spread = 360.f; // cone width in degrees
    std::shared_ptr<Sprite> sprite; // none: a soft round dot
    uint32_t seed = 0; // 0: from the object's id

    void Play(bool withChildren = true);
    void Stop(bool withChildren = true, StopBehavior behavior = StopBehavior::StopEmitting);
    void Clear(bool withChildren = true);
    // Emitting or particles left (with its children's systems).
    bool IsAlive(bool withChildren = true) const;
    bool isPlaying() const { return m_playing; }
    bool isEmitting() const { return m_emitting; }
    int particleCount() const { return static_cast<int>(m_particles.size()); }
    float time() const { return m_time; }
    // Advances the simulation by `dt` seconds (the update step does it with the frame time).
    void Simulate(float dt);
    void Emit(int count);

    Texture* mainTexture() override;
    void OnPopulateMesh(VertexHelper& vh) override;

protected:
    void OnEnabled() override;
    void OnUpdate() override;

private:
    struct Particle {
        glm::vec2 position, velocity;
        float age, lifetime, size, rotation, angular;
    };
    float Range(glm::vec2 r);
    std::vector<ParticleSystem*> Family(bool withChildren) const;
    std::vector<Particle> m_particles;
    std::mt19937 m_rng;
    bool m_seeded = false;
    bool m_playing = false;
    bool m_emitting = false;
    float m_time = 0;
    float m_rateCarry = 0;
    bool m_firstStep = false;
};

} // namespace engine::ui
