#pragma once
// A generic layer for keyed data tables, meant to be derived:
//   DataManager<T>         a run-long manager that runs registered table loaders and reports
//                          progress (the subclass registers its tables in InitOnApp);
//   ManagedDatabase        a keyed database object; ManagedDatabaseCSV loads it from the binary
//                          serialisation of a dictionary in a content asset;
//   ManagedData            a row whose type keeps one default database; ManagedDataCSV its form
//                          over ManagedDatabaseCSV;
//   BaseData               a static keyed store filled by a caller-given loader;
//   LevelData / ILevelData a level-ordered row list whose rows are upper bounds.
// Database operations never raise: they log and return false or none. Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "data/AssetManager.h"
#include "data/Serializer.h"
#include "engine/res/Resources.h"
#include "framework/Debug.h"
#include "framework/EventEx.h"
#include "framework/MonoSingleton.h"
#include "framework/StaticReset.h"
#include "framework/TypeName.h"
#include "platform/Crypto.h"
#include "platform/Nrbf.h"

namespace Tamri {

template<class T> class DataManager : public MonoSingleton<T> {
public:
    enum class STATUS : uint8_t { NONE = 0, LOADING = 1, FINISHED = 2, ERROR = 3 };

    static STATUS currentStatus() { return m_currentStatus; }
    static void currentStatus(STATUS s) { m_currentStatus = s; }
    static const std::string& loadingTableName() { return s_loadingTableName; }
    int curLoadCount() const noexcept { return m_curLoadCount; }
    int maxLoadCount() const noexcept { return static_cast<int>(m_dicTableRegister.size()); }

    bool loadTablesOnStart = false; // scene value; nothing reads it

    // Runs the loaders in registration order; a loader answering false sets ERROR and stops.
    void LoadTables() {
        m_curLoadCount = 0;
        for (const auto& [name, loader] : m_dicTableRegister) {
            if (loader) {
                s_loadingTableName = name;
                if (!loader.Invoke()) {
                    Debug::LogErrorFormat("{0}.LoadTables() - '{1}' is failed", TypeName<T>(), name);
                    m_currentStatus = STATUS::ERROR;
                    return;
                }
            }
            ++m_curLoadCount;
        }
        PostProcessOnLoadTables();
        m_currentStatus = STATUS::FINISHED;
    }

    // The status back to NONE (Tamri::ResetAll).
    static void ResetStatics() {
        m_currentStatus = STATUS::NONE;
        s_loadingTableName.clear();
    }

protected:
    DataManager() {
        static const bool registered =
            (StaticReset::Register("DataManager", &DataManager<T>::ResetStatics, StaticReset::Stage::Framework), true);
        (void)registered;
    }

    void OnAwake() override { InitOnApp(); }
    virtual void InitOnApp() = 0;
    virtual void PostProcessOnLoadTables() = 0;

    // Registers (or replaces) a table's loader; a none loader counts without a call.
    void RegisterTable(const std::string& name, EventEx::Check<> loader) {
        for (auto& entry : m_dicTableRegister)
            if (entry.first == name) {
                entry.second = std::move(loader);
                return;
            }
        m_dicTableRegister.emplace_back(name, std::move(loader));
    }

    // Table name and loader, in registration order.
    std::vector<std::pair<std::string, EventEx::Check<>>> m_dicTableRegister;

private:
    int m_curLoadCount = 0;
    static inline STATUS m_currentStatus = STATUS::NONE;
    static inline std::string s_loadingTableName;
};

// ---------------------------------------------------------------------------------------------

template<class TKey, class TValue, class TDatabase> class ManagedDatabase {
public:
    using Dictionary = std::map<TKey, std::shared_ptr<TValue>>;

    virtual ~ManagedDatabase() = default;

    const Dictionary& dictionary() const noexcept { return dicData; }

    // Adds a row; a key already present keeps its first row.
    void AddData(const TKey& key, std::shared_ptr<TValue> data) {
        if (!dicData.emplace(key, std::move(data)).second)
            Debug::LogErrorFormat("{0}.AddData('{1}', '{0}') is failed. the key '{1}' is already exist.",
                                  TypeName<TValue>(), key);
    }
    // The row, or none for a missing key.
    std::shared_ptr<TValue> GetData(const TKey& key) const {
        auto it = dicData.find(key);
        return it == dicData.end() ? nullptr : it->second;
    }
    void ClearDatabase() { dicData.clear(); }

    virtual bool LoadDatabase(const std::string& path) = 0;

protected:
    Dictionary dicData;
};

template<class TKey, class TValue>
class ManagedDatabaseCSV final : public ManagedDatabase<TKey, TValue, ManagedDatabaseCSV<TKey, TValue>> {
    using Base = ManagedDatabase<TKey, TValue, ManagedDatabaseCSV<TKey, TValue>>;

public:
    using typename Base::Dictionary;

    // Reads the text asset of that managed name, replaces the rows with its dictionary and gives
    // the asset back. A missing asset or an unreadable dictionary leaves the rows as they were.
    bool LoadDatabase(const std::string& path) override {
        auto asset = AssetManager::LoadAsset<engine::TextAsset>(path);
        if (!asset) {
            Debug::LogErrorFormat("Not Found Table : {0}", path);
            return false;
        }
        const platform::Bytes buffer(asset->bytes().begin(), asset->bytes().end());
        const bool ok = LoadDatabase(&buffer, this->dicData);
        AssetManager::Unload(path);
        return ok;
    }

    // dicLoad = the serialised dictionary in buffer; false (dicLoad unchanged) on any failure.
    static bool LoadDatabase(const platform::Bytes* buffer, Dictionary& dicLoad) {
        if (!buffer) {
            Debug::LogError("LoadDatabase is failed!!! buffer is null");
            return false;
        }
        using Stored = std::map<TKey, TValue>;
        if constexpr (platform::nrbf::Serialisable<Stored>) {
            auto loaded = Serializer::DeSerialize<Stored>(buffer);
            if (!loaded) {
                Debug::LogError("LoadDatabase is failed!!! database is null");
                return false;
            }
            Dictionary rows;
            for (auto& [k, v] : *loaded) rows.emplace(k, std::make_shared<TValue>(std::move(v)));
            dicLoad = std::move(rows);
            return true;
        } else {
            Debug::LogError("LoadDatabase is failed!!! database is null");
            return false;
        }
    }
};

template<class TKey, class TValue, class TDatabase> class ManagedData {
public:
    virtual ~ManagedData() = default;

    const TKey& Key() const noexcept { return m_key; }
    void Key(TKey key) { m_key = std::move(key); }

    static TDatabase& defaultDatabase() {
        static TDatabase s_dicDefault;
        return s_dicDefault;
    }
    static const auto& dataDictionary() { return defaultDatabase().dictionary(); }
    static std::shared_ptr<TValue> GetData(const TKey& key) { return defaultDatabase().GetData(key); }
    static bool LoadData(const std::string& szDataPath) { return defaultDatabase().LoadDatabase(szDataPath); }
    static void ClearData() { defaultDatabase().ClearDatabase(); }

protected:
    TKey m_key{};
};

template<class TKey, class TValue>
class ManagedDataCSV : public ManagedData<TKey, TValue, ManagedDatabaseCSV<TKey, TValue>> {
public:
    static constexpr const char* BINARY_DATA_EXTENSION = ".bytes";
    const TKey& ID() const noexcept { return this->Key(); }
};

// ---------------------------------------------------------------------------------------------

template<class TKey, class TValue> class BaseData {
public:
    static std::map<TKey, TValue>& dictionary() { return s_dicData; }
    // The value, or TValue's default.
    static TValue GetData(const TKey& newKey) {
        auto it = s_dicData.find(newKey);
        return it == s_dicData.end() ? TValue{} : it->second;
    }
    // The loader's answer; false without a loader. The loader fills dictionary().
    static bool LoadData(const std::string& szData, const EventEx::Check<bool, std::string>& dataLoader) {
        if (!dataLoader) return false;
        return dataLoader.Invoke(szData);
    }

    static inline EventEx::TypeCheck<bool, std::string> s_dataLoader; // nothing uses it

private:
    static inline std::map<TKey, TValue> s_dicData;
};

class ILevelData {
public:
    virtual ~ILevelData() = default;
    virtual int level() const = 0;
};

template<class T> class LevelData {
public:
    std::vector<std::shared_ptr<T>> m_data;

    // The first row whose level is above `level`; the last row when none is; none when empty.
    std::shared_ptr<T> GetData(int level) const {
        for (const auto& row : m_data)
            if (row && row->level() > level) return row;
        return m_data.empty() ? nullptr : m_data.back();
    }
};

} // namespace Tamri
