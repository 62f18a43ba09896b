#pragma once
// The navigation mesh: a flat walkable grid on the plane y = origin.y, with an area number per
// cell (0..31, tested against area masks) and 8-connected A* paths that never cut a blocked
// corner. NavAgent is the component that walks an object along such paths.
// Main thread only.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/Component.h"

namespace platform {

enum class NavPathStatus { Complete = 0, Partial = 1, Invalid = 2 };

struct NavHit {
    glm::vec3 position{0.f};
    float distance = 0.f;
    bool hit = false;
};

class NavGrid {
public:
    static constexpr int kAllAreas = -1;

    // A grid of width x depth cells of `cellSize` whose corner (cell 0, 0) is at `origin`; every
    // cell starts walkable in area 0.
    NavGrid(glm::vec3 origin, int width, int depth, float cellSize);

    int width() const noexcept { return m_width; }
    int depth() const noexcept { return m_depth; }
    float cellSize() const noexcept { return m_cell; }
    const glm::vec3& origin() const noexcept { return m_origin; }

    void SetWalkable(int x, int z, bool walkable);
    void SetArea(int x, int z, int area);
    // Walkable, inside the grid and in one of the mask's areas.
    bool IsWalkable(int x, int z, int areaMask = kAllAreas) const;
    bool CellOf(const glm::vec3& p, int& x, int& z) const; // false outside the grid
    glm::vec3 CellCenter(int x, int z) const;

    // The nearest walkable point within maxDistance of `source` (areas of the mask).
    bool SamplePosition(const glm::vec3& source, NavHit& hit, float maxDistance, int areaMask = kAllAreas) const;
    // A path from `from` to `to`: Complete when `to` is reached, Partial when the path ends at the
    // reachable cell nearest `to`, Invalid when `from` is not on the grid. `corners` starts at
    // `from` and ends at the path's end.
    NavPathStatus CalculatePath(const glm::vec3& from, const glm::vec3& to, int areaMask,
                                std::vector<glm::vec3>& corners) const;
    // Whether the straight segment stays on walkable cells.
    bool Raycast(const glm::vec3& from, const glm::vec3& to, int areaMask = kAllAreas) const;

    // The scene's navigation mesh (none: agents are off the mesh).
    static NavGrid* current();
    static void SetCurrent(std::shared_ptr<NavGrid> grid);

private:
    int Index(int x, int z) const { return z * m_width + x; }
    glm::vec3 m_origin;
    int m_width, m_depth;
    float m_cell;
    std::vector<uint8_t> m_walkable;
    std::vector<uint8_t> m_area;
};

class NavAgent : public engine::Component {
public:
    NavAgent() = default;

    float speed = 3.5f;
    float radius = 0.5f;
    float stoppingDistance = 0.f;
    int areaMask = NavGrid::kAllAreas;

    bool isOnNavMesh() const;
    // False when disabled, off the mesh, or no path can be found; a partial path is taken.
    bool SetDestination(const glm::vec3& target);
    const glm::vec3& destination() const noexcept { return m_destination; }
    bool isStopped() const noexcept { return m_stopped; }
    void isStopped(bool stopped);
    bool pathPending() const noexcept { return false; } // paths are computed at once
    bool hasPath() const noexcept { return m_hasPath; }
    NavPathStatus pathStatus() const noexcept { return m_status; }
    float remainingDistance() const;
    const glm::vec3& velocity() const noexcept { return m_velocity; }
    const std::vector<glm::vec3>& corners() const noexcept { return m_corners; }
    void ResetPath();
    // Moves by the offset at once, sliding along blocked cells.
    void Move(const glm::vec3& offset);
    // Jumps to the nearest walkable point of the position; false when there is none near.
    bool Warp(const glm::vec3& position);
    // Steps along the path by `dt` (the per-frame update calls it with the frame time).
    void Step(float dt);

protected:
    void OnUpdate() override;
    void OnDisabled() override { m_velocity = glm::vec3(0.f); }

private:
    float RemainingFrom(const glm::vec3& p) const;
    glm::vec3 m_destination{0.f};
    std::vector<glm::vec3> m_corners;
    size_t m_next = 0;
    bool m_hasPath = false;
    bool m_stopped = false;
    NavPathStatus m_status = NavPathStatus::Invalid;
    glm::vec3 m_velocity{0.f};
};

} // namespace platform
