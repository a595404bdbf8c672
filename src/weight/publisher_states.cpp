/*
 * Keeps name and value pairs in a vector behind a mutex. set replaces a known name's value in
 * place or appends a new pair; fields returns a copy, so callers read it without the lock.
 */
#include "weight/publisher_states.h"

#include <algorithm>

namespace tolvek {

void PublisherStates::set(std::string_view name, std::string jsonValue) {
    const std::lock_guard lock(mutex_);
    const auto field = std::find_if(fields_.begin(), fields_.end(),
                                    [name](const PublisherField& f) { return f.first == name; });
    if (field == fields_.end()) {
        fields_.emplace_back(std::string(name), std::move(jsonValue));
    } else {
        field->second = std::move(jsonValue);
    }
}

std::vector<PublisherField> PublisherStates::fields() const {
    const std::lock_guard lock(mutex_);
    return fields_;
}

}  // namespace tolvek
