// The names under which the GEMHost project is known: the package its classes are registered
// in ("deploy.GEMHost.{class}") and the tool name it runs under unless told another. Constants.
#pragma once

namespace corvane::deploy::GEMHost {

inline constexpr const char* kClassPackage = "deploy.GEMHost";
inline constexpr const char* kDefaultToolName = "GEMHost";

}  // namespace corvane::deploy::GEMHost
