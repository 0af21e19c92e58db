#pragma once

// The live workbench's control protocol, apart from HTTP: a request (method,
// path, query and body) turned into operations on a live_panel and answered
// with the new state. Refused requests throw protocol_error with the status
// and a message; the panel is then as it was. bench/README.md describes the
// requests.

#include "live_panel.h"

#include <nlohmann/json.hpp>

#include <map>
#include <stdexcept>
#include <string>

namespace bench {

struct protocol_error : std::runtime_error {
    protocol_error(int status_code, const std::string& message) : std::runtime_error(message), status(status_code) {}
    int status;
};

struct protocol_answer {
    std::string body;
    std::string content_type = "application/json";
};

// Bodies larger than this are refused before they are read.
inline constexpr size_t largest_request_body = 16u << 20;  // as a scenario file

// Handles POST /api/<operation> and GET /api/state, /api/record,
// /api/picture/<gauge>: everything except waiting, which the server does.
protocol_answer handle_request(live_panel& panel, const std::string& method, const std::string& path,
                               const std::string& body, const std::multimap<std::string, std::string>& query);

// The state and the pictures changed since `after` in one answer:
// a 4-byte little-endian length, that many bytes of JSON (the state, with
// `pictures`: [{gauge, version, offset, size}] into what follows), then the
// PNG files one after another.
std::string frame_bundle(live_panel& panel, uint64_t after);

// Parses a JSON text, refusing one nested deeper than `depth` (a stack-safe
// parse of hostile bodies). Throws protocol_error 400.
nlohmann::json parse_body(const std::string& text, const std::string& what);

}  // namespace bench
