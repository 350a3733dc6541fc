#include "sound/InputChoice.h"

#include <algorithm>

InputChoice InputChoice::Resolve(const std::vector<PulseCapture::Source>& listed, const std::string& stored)
{
    InputChoice c;
    c.Sources = listed;
    std::stable_partition(c.Sources.begin(), c.Sources.end(), [](const PulseCapture::Source& s) { return s.Default; });
    const auto named = [&](const std::string& name) {
        return std::find_if(c.Sources.begin(), c.Sources.end(),
                            [&](const PulseCapture::Source& s) { return s.Name == name; });
    };
    if (!stored.empty() && named(stored) != c.Sources.end()) {
        c.Use = c.Checked = stored;
        return c;
    }
    c.Missing = !stored.empty();
    if (!c.Sources.empty() && c.Sources.front().Default)
        c.Checked = c.Sources.front().Name;
    return c;
}
