/*
 * Finds paths over a flat grid of cells and walks agents along them. One shared current grid
 * serves the agents, which look it up anew at each call instead of keeping a pointer.
 * SetDestination has the grid run A* and shorten the cell path to a few corners; Step then spends
 * each frame's travel distance on those corners. IsWalkable is the common test behind searching,
 * ray casting, sampling and moving, so blocked cells and area masks mean the same in each.
 * Distances along paths ignore height.
 */
#include "platform/NavGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <queue>

#include "engine/GameObject.h"
#include "engine/Time.h"
#include "engine/Transform.h"

namespace platform {

namespace {
// The holder is built on first use and shares ownership of the grid, which therefore lives at
// least until another one replaces it.
std::shared_ptr<NavGrid>& CurrentGrid() {
    static std::shared_ptr<NavGrid> grid;
    return grid;
}
float Flat(const glm::vec3& a, const glm::vec3& b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
} // namespace

// Later initialisers read earlier members, so the declaration order in the header matters: the
// clamped width and depth size m_walkable, which in turn sizes m_area. Negative sizes give an
// empty grid, and a cell size that is not above zero becomes 1, which keeps the divisions by
// m_cell valid.
NavGrid::NavGrid(glm::vec3 origin, int width, int depth, float cellSize)
    : m_origin(origin),
      m_width(std::max(0, width)),
      m_depth(std::max(0, depth)),
      m_cell(cellSize > 0.f ? cellSize : 1.f),
      m_walkable(static_cast<size_t>(m_width) * static_cast<size_t>(m_depth), 1),
      m_area(m_walkable.size(), 0) {}

void NavGrid::SetWalkable(int x, int z, bool walkable) {
    if (x >= 0 && z >= 0 && x < m_width && z < m_depth) m_walkable[static_cast<size_t>(Index(x, z))] = walkable;
}

// Clamping keeps the area usable as a bit number in a 32-bit mask: 40 is stored as 31. Cells
// outside the grid are ignored.
void NavGrid::SetArea(int x, int z, int area) {
    if (x >= 0 && z >= 0 && x < m_width && z < m_depth)
        m_area[static_cast<size_t>(Index(x, z))] = static_cast<uint8_t>(std::clamp(area, 0, 31));
}

bool NavGrid::IsWalkable(int x, int z, int areaMask) const {
    if (x < 0 || z < 0 || x >= m_width || z >= m_depth) return false;
    size_t i = static_cast<size_t>(Index(x, z));
    // Area n matches bit n of the mask, so area 3 needs bit value 8; kAllAreas is -1, which has
    // every bit set.
    return m_walkable[i] && (static_cast<uint32_t>(areaMask) & (1u << m_area[i])) != 0;
}

bool NavGrid::CellOf(const glm::vec3& p, int& x, int& z) const {
    float fx = (p.x - m_origin.x) / m_cell, fz = (p.z - m_origin.z) / m_cell;
    // The range test comes before the casts because truncation would turn -0.3 into cell 0.
    // Written as a negation, it also rejects NaN. The far edges are outside, and x and z stay
    // untouched on failure.
    if (!(fx >= 0.f && fz >= 0.f && fx < static_cast<float>(m_width) && fz < static_cast<float>(m_depth))) return false;
    x = static_cast<int>(fx);
    z = static_cast<int>(fz);
    return true;
}

glm::vec3 NavGrid::CellCenter(int x, int z) const {
    return {m_origin.x + (static_cast<float>(x) + 0.5f) * m_cell, m_origin.y,
            m_origin.z + (static_cast<float>(z) + 0.5f) * m_cell};
}

bool NavGrid::SamplePosition(const glm::vec3& source, NavHit& hit, float maxDistance, int areaMask) const {
    hit = NavHit{};
    if (!(maxDistance >= 0.f) || m_width == 0 || m_depth == 0) return false;
    float fx = (source.x - m_origin.x) / m_cell, fz = (source.z - m_origin.z) / m_cell;
    // Search radius in cells, with one spare for rounding: a distance of 1 with cells of 0.5 gives
    // 3. The cap at width plus depth keeps a huge distance from overflowing the integer casts
    // below.
    float reach = std::min(maxDistance / m_cell + 1.f, static_cast<float>(m_width + m_depth));
    int x0 = std::max(0, static_cast<int>(std::floor(fx - reach))),
        x1 = std::min(m_width - 1, static_cast<int>(std::floor(fx + reach)));
    int z0 = std::max(0, static_cast<int>(std::floor(fz - reach))),
        z1 = std::min(m_depth - 1, static_cast<int>(std::floor(fz + reach)));
    float best = std::numeric_limits<float>::infinity();
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            if (!IsWalkable(x, z, areaMask)) continue;
            glm::vec3 lo = m_origin + glm::vec3(static_cast<float>(x) * m_cell, 0.f, static_cast<float>(z) * m_cell);
            // Clamping the source into the cell's square gives the cell's closest point, which is
            // the source's own x and z when it lies inside. Height still counts in the distance,
            // so a source far above the plane can miss.
            glm::vec3 p{std::clamp(source.x, lo.x, lo.x + m_cell), m_origin.y,
                        std::clamp(source.z, lo.z, lo.z + m_cell)};
            float d = glm::length(p - source);
            if (d < best) {
                best = d;
                hit.position = p;
            }
        }
    if (best > maxDistance) return false;
    hit.distance = best;
    hit.hit = true;
    return true;
}

bool NavGrid::Raycast(const glm::vec3& from, const glm::vec3& to, int areaMask) const {
    float len = Flat(from, to);
    // Samples at most a quarter cell apart, both ends included: cells of 1 and a length of 2.1
    // give 9 steps. At least one step avoids dividing by zero when both points coincide.
    int steps = std::max(1, static_cast<int>(std::ceil(len / (m_cell * 0.25f))));
    for (int i = 0; i <= steps; ++i) {
        glm::vec3 p = from + (to - from) * (static_cast<float>(i) / static_cast<float>(steps));
        int x, z;
        if (!CellOf(p, x, z) || !IsWalkable(x, z, areaMask)) return false;
    }
    return true;
}

// A* over cell indices, followed by string pulling. An unusable target does not fail the call: the
// search then runs through all cells reachable from the start and the path ends at the one closest
// to the target.
NavPathStatus NavGrid::CalculatePath(const glm::vec3& from, const glm::vec3& to, int areaMask,
                                     std::vector<glm::vec3>& corners) const {
    corners.clear();
    int sx, sz;
    if (!CellOf(from, sx, sz) || !IsWalkable(sx, sz, areaMask)) return NavPathStatus::Invalid;
    int tx = -1, tz = -1;
    bool targetOk = CellOf(to, tx, tz) && IsWalkable(tx, tz, areaMask);
    const int n = m_width * m_depth;
    std::vector<float> g(static_cast<size_t>(n), std::numeric_limits<float>::infinity());
    std::vector<int> parent(static_cast<size_t>(n), -1);
    std::vector<uint8_t> closed(static_cast<size_t>(n), 0);
    // Straight-line distance to the target never exceeds the cost of the remaining steps, so a
    // closed cell already has its cheapest cost.
    auto h = [&](int x, int z) {
        glm::vec3 c = CellCenter(x, z);
        return Flat(c, to);
    };
    using Node = std::pair<float, int>;
    // std::greater puts the smallest estimated total on top.
    std::priority_queue<Node, std::vector<Node>, std::greater<Node>> open;
    int start = Index(sx, sz);
    g[static_cast<size_t>(start)] = 0.f;
    open.push({h(sx, sz), start});
    int bestCell = start;
    float bestH = h(sx, sz);
    int goal = targetOk ? Index(tx, tz) : -1;
    while (!open.empty()) {
        int cur = open.top().second;
        open.pop();
        // An improved cell is pushed again instead of being updated in place, so older entries
        // surface later and are skipped here.
        if (closed[static_cast<size_t>(cur)]) continue;
        closed[static_cast<size_t>(cur)] = 1;
        // Reverses Index: with a width of 4, index 9 is x 1, z 2.
        int cx = cur % m_width, cz = cur / m_width;
        float hc = h(cx, cz);
        if (hc < bestH) {
            bestH = hc;
            bestCell = cur;
        }
        if (cur == goal) break;
        for (int dz = -1; dz <= 1; ++dz)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dz) continue;
                int nx = cx + dx, nz = cz + dz;
                if (!IsWalkable(nx, nz, areaMask)) continue;
                // A diagonal step needs both cells beside it open, otherwise the path would cut a
                // blocked corner.
                if (dx && dz && (!IsWalkable(cx + dx, cz, areaMask) || !IsWalkable(cx, cz + dz, areaMask))) continue;
                int ni = Index(nx, nz);
                float ng = g[static_cast<size_t>(cur)] + ((dx && dz) ? 1.41421356f : 1.f) * m_cell;
                if (ng < g[static_cast<size_t>(ni)]) {
                    g[static_cast<size_t>(ni)] = ng;
                    parent[static_cast<size_t>(ni)] = cur;
                    open.push({ng + h(nx, nz), ni});
                }
            }
    }
    bool reached = goal >= 0 && closed[static_cast<size_t>(goal)];
    int end = reached ? goal : bestCell;
    std::vector<glm::vec3> cells;
    // Only the start keeps parent -1, since no route improves on its cost of 0; that ends the walk
    // back.
    for (int c = end; c >= 0; c = parent[static_cast<size_t>(c)]) cells.push_back(CellCenter(c % m_width, c / m_width));
    std::reverse(cells.begin(), cells.end());
    glm::vec3 last = reached ? glm::vec3(to.x, m_origin.y, to.z) : cells.back();
    // String pulling: keep a corner only where the straight line would leave the walkable cells.
    glm::vec3 anchor{from.x, m_origin.y, from.z};
    corners.push_back(anchor);
    cells.push_back(last);
    for (size_t i = 1; i < cells.size(); ++i) {
        // When the line to cells[i] is blocked, the previous cell becomes a corner and the next
        // lines are cast from it.
        if (!Raycast(anchor, cells[i], areaMask)) {
            anchor = cells[i - 1];
            corners.push_back(anchor);
        }
    }
    // Adds the end unless the last corner is already there. A lone start always gets a second
    // entry, so SetDestination can begin at corner 1.
    if (glm::length(corners.back() - last) > 1e-6f || corners.size() == 1) corners.push_back(last);
    return reached ? NavPathStatus::Complete : NavPathStatus::Partial;
}

NavGrid* NavGrid::current() { return CurrentGrid().get(); }
void NavGrid::SetCurrent(std::shared_ptr<NavGrid> grid) { CurrentGrid() = std::move(grid); }

// ------------------------------------------------------------------ agent

bool NavAgent::isOnNavMesh() const {
    NavGrid* grid = NavGrid::current();
    if (!grid) return false;
    int x, z;
    return grid->CellOf(transform().position(), x, z) && grid->IsWalkable(x, z, areaMask);
}

// The path is kept, so clearing the flag lets Step carry on from the same corner.
void NavAgent::isStopped(bool stopped) {
    m_stopped = stopped;
    if (stopped) m_velocity = glm::vec3(0.f);
}

// A failed call leaves the earlier path in place. On success m_destination is the path's end,
// which differs from the target for a partial path, and m_next skips corner 0, the agent's own
// position.
bool NavAgent::SetDestination(const glm::vec3& target) {
    if (!isActiveAndEnabled() || !isOnNavMesh()) return false;
    std::vector<glm::vec3> corners;
    NavPathStatus status = NavGrid::current()->CalculatePath(transform().position(), target, areaMask, corners);
    if (status == NavPathStatus::Invalid || corners.empty()) return false;
    m_corners = std::move(corners);
    m_next = 1;
    m_status = status;
    m_hasPath = true;
    m_destination = m_corners.back();
    return true;
}

float NavAgent::remainingDistance() const {
    // Infinity keeps an agent without a path from looking as if it had arrived.
    if (!m_hasPath) return std::numeric_limits<float>::infinity();
    return RemainingFrom(transform().position());
}

float NavAgent::RemainingFrom(const glm::vec3& from) const {
    glm::vec3 p = from;
    float d = 0.f;
    for (size_t i = m_next; i < m_corners.size(); ++i) {
        d += Flat(p, m_corners[i]);
        p = m_corners[i];
    }
    return d;
}

void NavAgent::ResetPath() {
    m_corners.clear();
    m_next = 0;
    m_hasPath = false;
    m_status = NavPathStatus::Invalid;
    m_velocity = glm::vec3(0.f);
}

// Without a grid the full offset applies. With one, the vertical part is dropped and the agent is
// set on the grid's plane; if the end point is blocked, the x part alone is tried, then the z
// part, else it stays put. The current path is not changed.
void NavAgent::Move(const glm::vec3& offset) {
    engine::Transform& t = transform();
    glm::vec3 p = t.position();
    NavGrid* grid = NavGrid::current();
    if (!grid) {
        t.SetPosition(p + offset);
        return;
    }
    auto ok = [&](const glm::vec3& q) {
        int x, z;
        return grid->CellOf(q, x, z) && grid->IsWalkable(x, z, areaMask);
    };
    glm::vec3 q = p + glm::vec3(offset.x, 0.f, offset.z);
    if (!ok(q)) {
        glm::vec3 alongX = p + glm::vec3(offset.x, 0.f, 0.f), alongZ = p + glm::vec3(0.f, 0.f, offset.z);
        q = ok(alongX) ? alongX : ok(alongZ) ? alongZ : p;
    }
    q.y = grid->origin().y;
    t.SetPosition(q);
}

bool NavAgent::Warp(const glm::vec3& position) {
    NavGrid* grid = NavGrid::current();
    NavHit hit;
    // The search reaches one cell size from the position, height included. The old path is dropped
    // because it began elsewhere.
    if (!grid || !grid->SamplePosition(position, hit, grid->cellSize(), areaMask)) return false;
    transform().SetPosition(hit.position);
    ResetPath();
    return true;
}

// Corners are not tested against the grid again, so cells blocked after SetDestination affect the
// agent only once a new path is requested. Reaching the end leaves m_hasPath set.
void NavAgent::Step(float dt) {
    if (!m_hasPath || m_stopped || dt <= 0.f) {
        m_velocity = glm::vec3(0.f);
        return;
    }
    engine::Transform& t = transform();
    glm::vec3 start = t.position();
    glm::vec3 p = start;
    // Distance to cover this frame, carried over corners: speed 3.5 and dt 0.1 give 0.35, so a
    // corner 0.2 away leaves 0.15 for the next leg.
    float budget = speed * dt;
    if (remainingDistance() <= stoppingDistance) budget = 0.f;
    while (budget > 0.f && m_next < m_corners.size()) {
        glm::vec3 c = m_corners[m_next];
        // Keeps the agent's height while it follows the corners in x and z.
        c.y = p.y;
        float d = Flat(p, c);
        if (d <= budget) {
            p = c;
            budget -= d;
            ++m_next;
        } else {
            // Here d exceeds a positive budget, so the division is never by zero.
            p += (c - p) * (budget / d);
            budget = 0.f;
        }
        if (RemainingFrom(p) <= stoppingDistance) break;
    }
    t.SetPosition(p);
    m_velocity = (p - start) / dt;
}

void NavAgent::OnUpdate() { Step(static_cast<float>(engine::Time::deltaTime())); }

} // namespace platform
