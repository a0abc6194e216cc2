// Per test: the export library started afresh (an empty provider registry)
// and set up as the program sets it up, with the framework's resource-string
// loader; the replacement list of resource strings lives for the program.
#pragma once

#include <gtest/gtest.h>

#include "ResStrings.h"
#include "StartupTable.h"
#include "kxExport.h"
#include "kxHtmlXmlTxtExport.h"

namespace export_fixture {

class ExportEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { units_.Initialize(); }
  void TearDown() override { units_.Finalize(); }

 private:
  TStartupTable units_{{ResStringsUnit}};
};

inline const auto* const registered = ::testing::AddGlobalTestEnvironment(new ExportEnvironment);

// System colours as the high-bit form; others as they are.
inline int32_t TestColorToRGB(int32_t Color) {
  return Color < 0 ? static_cast<int32_t>(0x00010203) : Color;
}

}  // namespace export_fixture

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    units_.Initialize();
    kxExportInit(LoadResString, export_fixture::TestColorToRGB, true);
  }
  void TearDown() override { units_.Finalize(); }

 private:
  TStartupTable units_{{kxExportUnit}};
};

// The library as above with the providers registered from their units' entries.
class ExportProvidersTest : public ExportTest {
 protected:
  void SetUp() override {
    ExportTest::SetUp();
    providers_.Initialize();
  }
  void TearDown() override {
    providers_.Finalize();
    ExportTest::TearDown();
  }

 private:
  TStartupTable providers_{{kxHtmlXmlTxtExportUnit}};
};
