/*
 * Keeps weak references to actors in one main list, with party and enemy lists as subsets filled
 * by separate calls. Adding and removing go through AddActor and DelActor, which fire the static
 * events and keep the lists and gap tables in step. Each update first drops the snapshots and
 * then, if switched on, refreshes the distances. Code that walks actors while others come and go
 * uses the snapshot getters or BroadcastActors; the plain getters return the live lists.
 */
#pragma once
// The registry of live actors of one controller type: all actors, a party and an enemy list,
// registration events, per-frame snapshots that may be walked while the lists change, and an
// optional per-frame refresh of every actor's squared-gap table.
#include <algorithm>
#include <string>
#include <vector>

#include "actors/ActorInterfaces.h"
#include "framework/Debug.h"
#include "framework/EventEx.h"
#include "framework/MonoManager.h"

namespace Tamri {

template<class T> class ActorManager : public MonoManager<ActorManager<T>> {
public:
    using List = std::vector<InterfaceRef<T>>;
    static constexpr const char* PATH_ACTOR_PREFAB = "010_Bundles/TALVIK/ActorController.prefab";

    // Static, so all managers of the same T share these events.
    static inline EventEx::On<T*> onActorRegistered;
    static inline EventEx::On<T*> onActorUnregistered;

    ActorManager() = default;

    const List& actors() const noexcept { return m_lstActors; }
    const List& partyMembers() const noexcept { return m_lstParty; }
    const List& enemies() const noexcept { return m_lstEnemies; }
    const List& actorsCopyEnumerator() {
        return Snapshot(m_lstActorsCopy, m_lstActors, "!!! actorsCopyEnumerator !!! - added ranges");
    }
    const List& partyMembersCopyEnumerator() {
        return Snapshot(m_lstPartyCopy, m_lstParty, "!!! partyMembersCopyEnumerator !!! - added ranges");
    }
    const List& enemiesCopyEnumerator() {
        return Snapshot(m_lstEnemiesCopy, m_lstEnemies, "!!! enemiesCopyEnumerator !!! - added ranges");
    }

    bool updateDistances() const noexcept { return m_bUpdateDistances; }
    void updateDistances(bool on) noexcept { m_bUpdateDistances = on; }

    void OnLogOut() override {}

    // Does not look for duplicates: an actor added twice has two entries, and one DelActor removes
    // only one of them.
    void AddActor(T* c) {
        m_lstActors.emplace_back(c);
        if (onActorRegistered) onActorRegistered.Invoke(c);
    }
    void DelActor(T* c) {
        // Listeners run while the actor is still in the lists and its distances are still known.
        if (onActorUnregistered) onActorUnregistered.Invoke(c);
        if (!Remove(m_lstEnemies, c)) Remove(m_lstParty, c);
        Remove(m_lstActors, c);
        // Comes after the removal, so the loop visits the remaining actors and makes them forget
        // c.
        RemoveDistances(c);
    }
    virtual void Clear() {
        Debug::Log("ActorManager.Clear()");
        m_lstParty.clear();
        m_lstEnemies.clear();
        if (onActorUnregistered) {
            // Listeners may change m_lstActors, so the loop walks a copy. An actor that is already
            // destroyed is reported as null.
            List all = m_lstActors;
            for (auto& a : all) onActorUnregistered.Invoke(a.get());
        }
        m_lstActors.clear();
        m_lstActorsCopy.clear();
        m_lstPartyCopy.clear();
        m_lstEnemiesCopy.clear();
    }
    virtual void AddParty(T* c) {
        // Joins the party before AddActor, so registration listeners already find c there.
        m_lstParty.emplace_back(c);
        AddActor(c);
    }
    virtual void DelParty(T* c) {
        Remove(m_lstParty, c);
        DelActor(c);
    }
    virtual void ClearParty() {
        while (!m_lstParty.empty()) {
            // DelActor takes c out of the lists, which is what moves the loop on. A destroyed
            // actor has no pointer to pass, so its entry is erased directly.
            if (T* c = m_lstParty.front().get()) DelActor(c);
            else m_lstParty.erase(m_lstParty.begin()); // a destroyed actor
        }
    }
    virtual void ClearEnemies() {
        while (!m_lstEnemies.empty()) {
            if (T* c = m_lstEnemies.front().get()) DelActor(c);
            else m_lstEnemies.erase(m_lstEnemies.begin());
        }
    }

    // Null for an index out of range and for a member that has been destroyed.
    T* GetPartyMemberIndex(int iIndex) const { return At(m_lstParty, iIndex); }
    T* GetEnemyMemberIndex(int iIndex) const { return At(m_lstEnemies, iIndex); }

    // Every actor in list order, destroyed ones as none; the call may add or remove actors.
    void BroadcastActors(const EventEx::On<T*>& call) {
        if (!call) return;
        std::vector<T*> all;
        all.reserve(m_lstActors.size());
        for (auto& a : m_lstActors) all.push_back(a.get());
        EventEx::BroadcastCall(all, call);
    }
    // Sets the movement radius directly and leaves the model's own radius alone; the next
    // ApplyScale on an actor's model overwrites it.
    void SetAllNavRadius(float fValue) {
        for (auto& a : m_lstActors)
            if (T* c = a.get())
                if (IActorMovement* m = c->movement()) m->radius(fValue);
    }
    void UpdateDistances() {
        // Every society gets the same list of live actors, its own controller included.
        std::vector<IActorController*> all;
        all.reserve(m_lstActors.size());
        for (auto& a : m_lstActors)
            if (T* c = a.get()) all.push_back(c);
        for (IActorController* c : all)
            if (IActorSociety* s = c->society()) s->UpdateDistances(all);
    }
    void RemoveDistances(T* c) {
        for (auto& a : m_lstActors)
            if (T* other = a.get())
                if (IActorSociety* s = other->society()) s->DelActorDistance(c);
    }
    void UpdateCopyList() {
        m_lstActorsCopy.clear();
        m_lstPartyCopy.clear();
        m_lstEnemiesCopy.clear();
    }

protected:
    void OnUpdate() override {
        // Emptying the copies makes the next snapshot getter take a fresh one.
        UpdateCopyList();
        if (m_bUpdateDistances) UpdateDistances();
    }

    static bool Remove(List& list, T* c) {
        auto it = std::find_if(list.begin(), list.end(), [c](const InterfaceRef<T>& r) { return r.get() == c; });
        if (it == list.end()) return false;
        list.erase(it);
        return true;
    }
    static T* At(const List& list, int i) {
        if (i < 0 || i >= static_cast<int>(list.size())) return nullptr;
        return list[static_cast<size_t>(i)].get();
    }
    const List& Snapshot(List& copy, const List& live, const char* diagnostic) {
        // Copies only on the first request after the copies were emptied. With 3 actors copied and
        // a fourth added in the same frame, later calls still return 3 until the next update.
        // Entries are weak, so an actor destroyed meanwhile reads as null.
        if (copy.empty() && !live.empty()) {
            Debug::Log(diagnostic);
            copy = live;
        }
        return copy;
    }

    List m_lstActors, m_lstParty, m_lstEnemies;
    List m_lstActorsCopy, m_lstPartyCopy, m_lstEnemiesCopy;
    // Off by default, as the refresh hands the whole list to every society on each update.
    bool m_bUpdateDistances = false;
};

} // namespace Tamri
