/*
 * Builds the JSON text by appending in a fixed order: the publication's fields or their nulls, the
 * port, the other publishers' fields, the version. Texts go through jsonString, while numbers,
 * booleans and the publishers' values are appended as they are.
 */
#include "weight/weight_json.h"

#include <algorithm>

#include "weight/change_log.h"
#include "weight/json_text.h"
#include "weight/local_time.h"

namespace tolvek {

std::string weightJson(const std::optional<PublicationRecord>& publication, const PortRecord& port,
                       std::chrono::system_clock::time_point now, std::string_view version,
                       const std::vector<PublisherField>& publisherFields) {
    std::string json = "{\"published\":";
    if (publication) {
        const auto age =
            std::chrono::duration_cast<std::chrono::milliseconds>(now - publication->time);
        // The age is held at 0 or more: the system clock can be set back after a save, which would
        // make it negative.
        json += "true,\"sequence\":" + std::to_string(publication->sequence) +
                ",\"status\":" + jsonString(std::string_view(&publication->status, 1)) +
                ",\"text\":" + jsonString(publication->saved) +
                ",\"isWeight\":" + (publication->isWeight ? "true" : "false") + ",\"time\":\"" +
                logTimeText(localTimeAt(publication->time)) +
                "\",\"ageMs\":" + std::to_string(std::max<long long>(age.count(), 0));
    } else {
        json +=
            "false,\"sequence\":0,\"status\":null,\"text\":null,\"isWeight\":false,"
            "\"time\":null,\"ageMs\":null";
    }
    json +=
        ",\"port\":" + jsonString(port.name) + ",\"portOpen\":" + (port.open ? "true" : "false");
    for (const auto& [name, value] : publisherFields) {
        // `value` must already be JSON, quotes included for a text, as in "\"connected\"".
        json.append(",").append(jsonString(name)).append(":").append(value);
    }
    json += ",\"version\":" + jsonString(version) + "}";
    return json;
}

}  // namespace tolvek
