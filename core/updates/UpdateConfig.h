#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <variant>

namespace vantrel::core {

// One value of the application's information file.
using InfoValue = std::variant<bool, std::int64_t, double, std::string>;
// The application's information file: text keys, values of any of the types above.
using InfoDictionary = std::map<std::string, InfoValue, std::less<>>;

namespace UpdateConfig {

// The keys of the update configuration in the information file.
inline constexpr const char* feedURLKey = "UpdateFeedURL";
inline constexpr const char* publicKeyKey = "UpdatePublicEDKey";
inline constexpr const char* automaticChecksKey = "UpdateEnableAutomaticChecks";

// What is wrong with the update configuration.
struct Problem {
    std::string message;

    friend bool operator==(const Problem&, const Problem&) = default;
};

// The feed address, or the first problem found.
using Result = std::variant<std::string, Problem>;

// Checks, in this order, that the feed address is an https URL with a host, that the public key
// is standard Base64 of exactly 32 bytes, and that automatic checks are enabled. A missing key, a
// value of another type and a malformed value fail alike.
Result validate(const InfoDictionary& info);

} // namespace UpdateConfig

} // namespace vantrel::core
