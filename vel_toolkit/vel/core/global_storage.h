#pragma once

#include <map>
#include <mutex>

namespace vel {

// Process-wide key-value store, one per pair of key and value types, each
// with its own mutex.
template<class Key, class Value>
class global_storage
{
public:
    static Value get(const Key& key, const Value& fallback)
    {
        std::lock_guard lock(mutex());
        const auto it = map().find(key);
        return it == map().end() ? fallback : it->second;
    }

    // Adds the pair only when the key is absent.
    static void insert(const Key& key, const Value& value)
    {
        std::lock_guard lock(mutex());
        map().emplace(key, value);
    }

    static void erase(const Key& key)
    {
        std::lock_guard lock(mutex());
        map().erase(key);
    }

private:
    static std::map<Key, Value>& map()
    {
        static std::map<Key, Value> instance;
        return instance;
    }
    static std::mutex& mutex()
    {
        static std::mutex instance;
        return instance;
    }
};

} // namespace vel
