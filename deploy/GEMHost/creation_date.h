// When the GEMHost project was built, as the resource "deploy/GEMHost/EquipmentControllerCreationDate"
// carries it: 8 bytes, a big-endian count of milliseconds since 1970-01-01 UTC. The tool's
// settings file counts as older than the project when it was written before this time. Fixed
// when the library is configured; any thread.
#pragma once

#include <cstdint>
#include <string>

namespace corvane::deploy::GEMHost {

inline constexpr const char* kCreationDateResource = "deploy/GEMHost/EquipmentControllerCreationDate";

std::int64_t creationDateMillis();

// The resource's 8 bytes.
std::string creationDateResource();

}  // namespace corvane::deploy::GEMHost
