// Unit tests that create forms: the toolkit comes down after the last test, before the exit
// handlers run.
#include "platform/forms/Application.h"

#include <gtest/gtest.h>

namespace {

class FinishApplication : public testing::Environment {
 public:
  void TearDown() override { tavrel::platform::Application().Finish(); }
};
const auto* const kFinish = testing::AddGlobalTestEnvironment(new FinishApplication);

}  // namespace
