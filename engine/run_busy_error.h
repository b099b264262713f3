#pragma once
// Another reset holds the database: a temporary refusal, worth trying again
// later, unlike the other errors that stop a run before it starts.
#include "engine/run_error.h"

namespace avgcost {

class RunBusyError : public RunError {
 public:
  using RunError::RunError;
};

}  // namespace avgcost
