/*
 * Simulates small 2D particles and draws each as a rotated, tinted quad. Play and Stop switch
 * emission, and Simulate, driven by OnUpdate, moves and removes the live particles before it emits
 * new ones from bursts and the steady rate. Two flags carry the state: m_emitting says that new
 * particles may appear, while m_playing stays set until the last one has died, so a stopped system
 * can fade out. OnPopulateMesh then reads the particle list and blends colour and size by age.
 */
#include "engine/ui/Particles.h"
#include "engine/GameObject.h"
#include "engine/Time.h"
#include <algorithm>
#include <cmath>

namespace engine::ui {

namespace {
constexpr float kPi = 3.14159265358979f;

// Built once on first use and shared by the systems without a sprite. The pixels are white, so the
// tint alone sets the colour, and alpha falls with the square of the distance left to the rim,
// reaching zero at radius 1 so that the corners stay clear.
const std::shared_ptr<Texture>& SoftDot() {
    static const std::shared_ptr<Texture> tex = [] {
        const int n = 32;
        PixelBuffer pb(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                const float dx = (x + 0.5f) / n * 2.f - 1.f, dy = (y + 0.5f) / n * 2.f - 1.f;
                const float d = std::sqrt(dx * dx + dy * dy);
                const float a = std::clamp(1.f - d, 0.f, 1.f);
                pb.at(x, y) = (static_cast<uint32_t>(std::lround(a * a * 255.f)) << 24) | 0xFFFFFFu;
            }
        return Texture::Create(std::move(pb));
    }();
    return tex;
}
} // namespace

ParticleSystem::ParticleSystem() { raycastTarget = false; }

float ParticleSystem::Range(glm::vec2 r) {
    // Seeding waits for the first draw, so seed has to be set before that. A seed of 0 derives one
    // from the instance id, which gives separate systems different sequences.
    if (!m_seeded) {
        m_rng.seed(seed ? seed : static_cast<uint32_t>(instanceId()) * 2654435761u + 1u);
        m_seeded = true;
    }
    std::uniform_real_distribution<float> d(0.f, 1.f);
    return r.x + (r.y - r.x) * d(m_rng);
}

std::vector<ParticleSystem*> ParticleSystem::Family(bool withChildren) const {
    if (!withChildren) return {const_cast<ParticleSystem*>(this)};
    return gameObject().GetComponentsInChildren<ParticleSystem>(true);
}

void ParticleSystem::Play(bool withChildren) {
    for (ParticleSystem* p : Family(withChildren)) {
        if (!p->m_playing || !p->m_emitting) { // a fresh cycle (playing on keeps the cycle going)
            p->m_time = 0;
            p->m_rateCarry = 0;
            p->m_firstStep = true;
        }
        p->m_playing = true;
        p->m_emitting = true;
    }
}

void ParticleSystem::Stop(bool withChildren, StopBehavior behavior) {
    for (ParticleSystem* p : Family(withChildren)) {
        p->m_emitting = false;
        if (behavior == StopBehavior::StopEmittingAndClear) p->m_particles.clear();
        // With particles still alive the system keeps playing, and Simulate clears the flag once
        // they are gone.
        if (p->m_particles.empty()) p->m_playing = false;
    }
}

void ParticleSystem::Clear(bool withChildren) {
    for (ParticleSystem* p : Family(withChildren)) p->m_particles.clear();
}

bool ParticleSystem::IsAlive(bool withChildren) const {
    for (ParticleSystem* p : Family(withChildren))
        if (p->m_emitting || !p->m_particles.empty()) return true;
    return false;
}

void ParticleSystem::OnEnabled() {
    if (playOnEnable) {
        // Clearing both flags makes Play start a fresh cycle, with time zero and the first-step
        // burst rule in force again.
        m_playing = m_emitting = false;
        Play(false);
    }
}

void ParticleSystem::OnUpdate() {
    const double dt = useUnscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime();
    Simulate(static_cast<float>(dt) * simulationSpeed);
}

void ParticleSystem::Emit(int count) {
    for (int i = 0; i < count && static_cast<int>(m_particles.size()) < maxParticles; ++i) {
        Particle p;
        // The square root spreads the points evenly over the disc: a draw of 0.25 lands at half
        // the radius, and that inner disc holds a quarter of the area. With a fixed seed, the
        // order of the draws in this loop is part of the result.
        const float a = Range({0.f, 2.f * kPi}), r = radius * std::sqrt(Range({0.f, 1.f}));
        p.position = {std::cos(a) * r, std::sin(a) * r};
        const float dir = (direction + Range({-spread * 0.5f, spread * 0.5f})) * kPi / 180.f;
        p.velocity = glm::vec2(std::cos(dir), std::sin(dir)) * Range(startSpeed);
        p.age = 0;
        // The lower bound keeps the division by lifetime in OnPopulateMesh away from zero.
        p.lifetime = std::max(0.01f, Range(startLifetime));
        p.size = Range(startSize);
        p.rotation = Range(startRotation);
        p.angular = Range(angularVelocity);
        m_particles.push_back(p);
    }
}

void ParticleSystem::Simulate(float dt) {
    // A step of zero returns before m_firstStep is used up, so a burst at time 0 still fires after
    // a pause.
    if (dt <= 0 || !m_playing) return;
    // Particles age first, so a burst emitted now lives its full lifetime.
    for (Particle& p : m_particles) {
        p.age += dt;
        p.velocity += gravity * dt;
        // Clamped at zero so that strong drag stops a particle instead of reversing it: drag 5
        // with a step of 0.3 would give a factor of -0.5.
        if (drag > 0) p.velocity *= std::max(0.f, 1.f - drag * dt);
        p.position += p.velocity * dt;
        p.rotation += p.angular * dt;
    }
    m_particles.erase(
        std::remove_if(m_particles.begin(), m_particles.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
        m_particles.end());
    if (m_emitting) {
        const float prev = m_time;
        float now = prev + dt;
        const float len = duration > 0 ? duration : 0.f;
        const bool first = m_firstStep;
        m_firstStep = false;
        // Burst times passed in (prev, now]; a burst at time 0 also at the very first step.
        auto passed = [&](float t) { return (t > prev || (first && t >= prev)) && t <= now; };
        for (const Burst& b : bursts) {
            if (len <= 0 || !looping) {
                if (passed(b.time)) Emit(b.count);
            } else {
                // m_time is not wrapped when looping, so each cycle the step touches is tried.
                // With length 2 and a burst at 0.5, a step from 1.9 to 2.6 tries 0.5 and 2.5, and
                // only the second fires.
                for (float k = std::floor(prev / len); k * len <= now; k += 1.f)
                    if (passed(k * len + b.time)) Emit(b.count);
            }
        }
        if (rateOverTime > 0) {
            // The fraction is carried over so that low rates still emit: 30 per second at steps of
            // 0.05 adds 1.5, which emits 1 and keeps 0.5, and the next step emits 2.
            m_rateCarry += rateOverTime * dt;
            const int n = static_cast<int>(m_rateCarry);
            m_rateCarry -= static_cast<float>(n);
            Emit(n);
        }
        m_time = now;
        if (!looping && len > 0 && now >= len) m_emitting = false;
        // Without a duration, a system that does not loop emits during a single step only.
        if (!looping && len <= 0) m_emitting = false;
    }
    if (!m_emitting && m_particles.empty()) m_playing = false;
}

Texture* ParticleSystem::mainTexture() { return sprite ? sprite->texture.get() : SoftDot().get(); }

void ParticleSystem::OnPopulateMesh(VertexHelper& vh) {
    glm::vec4 uv{0, 0, 1, 1};
    if (sprite && sprite->texture) {
        const float tw = static_cast<float>(sprite->texture->width()),
                    th = static_cast<float>(sprite->texture->height());
        // Turns the sprite's pixel rectangle into texture fractions: x 64 and width 32 in a
        // texture 256 wide give 0.25 to 0.375.
        uv = {sprite->rect.x / tw, sprite->rect.y / th, (sprite->rect.x + sprite->rect.w) / tw,
              (sprite->rect.y + sprite->rect.h) / th};
    }
    for (const Particle& p : m_particles) {
        const float k = std::clamp(p.age / p.lifetime, 0.f, 1.f);
        const Color c = Color::Lerp(startColor, endColor, k) * color;
        const float half = p.size * (1.f + (endSizeMultiplier - 1.f) * k) * 0.5f;
        const float rad = p.rotation * kPi / 180.f, cs = std::cos(rad) * half, sn = std::sin(rad) * half;
        // The quad's two half-axes, already turned and scaled, so adding and subtracting them
        // yields the four corners.
        const glm::vec2 ax{cs, sn}, ay{-sn, cs};
        vh.AddQuad({p.position - ax - ay, p.position - ax + ay, p.position + ax + ay, p.position + ax - ay}, uv, c);
    }
}

} // namespace engine::ui
