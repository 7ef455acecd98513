// The beans that grant the equipment's multi-block inquiries: one per inquiry (S2F39, S3F15,
// S4F25, S6F5, S7F1, S13F11, S14F23, S15F1, S16F1, S19F19), named "MultiblockRequestS{s}F{f}",
// taking any body of its stream and function, and answered at once by its grant bean (the next
// function). The grant is binary 0 when the length the inquiry announces fits the largest
// message the transport accepts, 2 (no space) otherwise. Made once per controller, which lists
// them unless the engine property "corvane.noautomultiblock" starts with "t"; like every bean,
// usable from any thread.
#pragma once

#include "engine/runtime/corvane_controller.h"

namespace corvane::runtime {

CorvaneController::BeanList makeMultiBlockGrants();

// Whether the engine properties leave the grants to the controller.
bool grantsMultiBlockInquiries();

}  // namespace corvane::runtime
