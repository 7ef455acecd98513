// What the C model calls need of the running project's controller: its GEM host model as JSON,
// replacing it, and characterizing the equipment. The runtime controller of a started project
// registers itself here; before that there is none. Thread-safe.
#pragma once

#include <memory>
#include <string>

namespace corvane::embedding {

class ModelController {
 public:
  virtual ~ModelController() = default;

  virtual std::string getGemHostModelJSON() = 0;
  // Throws with a description when the text is rejected; the current model then stays.
  virtual void setGemHostModelJSON(const std::string& json) = 0;
  virtual std::string characterize() = 0;
};

// The controller of the running project, or nullptr when no project runs.
std::shared_ptr<ModelController> singleModelController();

// Registers (or, with nullptr, clears) the running project's controller.
void setSingleModelController(std::shared_ptr<ModelController> controller);

}  // namespace corvane::embedding
