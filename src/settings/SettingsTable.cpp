#include "settings/SettingsTable.h"

#include <cstring>

namespace SettingsTable {

const Row* Find(const char* key)
{
    for (const Row& row : Rows)
        if (std::strcmp(row.Key, key) == 0)
            return &row;
    return nullptr;
}

}
