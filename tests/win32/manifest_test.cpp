// The program's manifest as the loader applies it: this test carries the program's resource
// script, manifest included, and asks the system what the process got from it.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// The activation context the loader made for the process from its manifest: no handle and
// no flags name the process's default one.
template <typename T>
std::vector<unsigned char> Query(ACTIVATION_CONTEXT_INFO_CLASS what) {
  SIZE_T size = 0;
  QueryActCtxW(0, nullptr, nullptr, what, nullptr, 0, &size);
  std::vector<unsigned char> data(std::max(size, sizeof(T)));
  EXPECT_TRUE(QueryActCtxW(0, nullptr, nullptr, what, data.data(), data.size(), &size))
      << GetLastError();
  return data;
}

std::string Text(const GUID& g) {
  wchar_t text[40] = {};
  StringFromGUID2(g, text, 40);
  return std::string(text, text + wcslen(text));
}

TEST(Manifest, RunsWithTheRightsOfWhoeverStartsIt) {
  const auto data =
      Query<ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION>(RunlevelInformationInActivationContext);
  const auto& level =
      *reinterpret_cast<const ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION*>(data.data());
  EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
  EXPECT_EQ(level.UiAccess, 0u);
}

// The answer's layout since Windows 10, which Wine gives too; the SDK's headers here have the
// older one, without the last field.
struct CompatibilityElement {
  GUID Id;
  ACTCTX_COMPATIBILITY_ELEMENT_TYPE Type;
  ULONGLONG MaxVersionTested;
};
struct CompatibilityInformation {
  DWORD ElementCount;
  CompatibilityElement Elements[1];
};

TEST(Manifest, NamesEveryWindowsFromSevenOn) {
  const auto data = Query<CompatibilityInformation>(CompatibilityInformationInActivationContext);
  const auto& info = *reinterpret_cast<const CompatibilityInformation*>(data.data());
  ASSERT_GE(data.size(), offsetof(CompatibilityInformation, Elements) +
                             info.ElementCount * sizeof(CompatibilityElement));
  std::set<std::string> systems;
  for (DWORD i = 0; i < info.ElementCount; ++i)
    if (info.Elements[i].Type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS)
      systems.insert(Text(info.Elements[i].Id));
  const std::set<std::string> expected = {
      "{35138B9A-5D96-4FBD-8E2D-A2440225F93A}",  // 7
      "{4A2F28E3-53B9-4441-BA9C-D69D4A4A6E38}",  // 8
      "{1F676C76-80E1-4239-95BB-83D0F6D0DA78}",  // 8.1
      "{8E0F7A12-BFB3-4FE8-B9A5-48FD50A15A9A}",  // 10 and 11
  };
  EXPECT_EQ(systems, expected);
}

// Which version of per-monitor awareness is Windows's to tell: Wine answers the awareness
// alone, so the manifest's own text is checked for v2 (exe_resources.py).
TEST(Manifest, RunsPerMonitorAware) {
  EXPECT_EQ(GetAwarenessFromDpiAwarenessContext(GetThreadDpiAwarenessContext()),
            DPI_AWARENESS_PER_MONITOR_AWARE);
}

std::wstring Lower(std::wstring s) {
  CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  return s;
}

TEST(Manifest, BindsCommonControlsSix) {
  // Which assemblies the context holds, by the identity the manifest asked for.
  const auto details =
      Query<ACTIVATION_CONTEXT_DETAILED_INFORMATION>(ActivationContextDetailedInformation);
  const auto& context =
      *reinterpret_cast<const ACTIVATION_CONTEXT_DETAILED_INFORMATION*>(details.data());
  std::wstring directory;
  for (DWORD i = 1; i <= context.ulAssemblyCount; ++i) {
    SIZE_T size = 0;
    QueryActCtxW(0, nullptr, &i, AssemblyDetailedInformationInActivationContext, nullptr, 0, &size);
    std::vector<unsigned char> data(size);
    ASSERT_TRUE(QueryActCtxW(0, nullptr, &i, AssemblyDetailedInformationInActivationContext,
                             data.data(), data.size(), &size));
    const auto& assembly =
        *reinterpret_cast<const ACTIVATION_CONTEXT_ASSEMBLY_DETAILED_INFORMATION*>(data.data());
    const std::wstring identity = Lower(assembly.lpAssemblyEncodedAssemblyIdentity);
    if (identity.starts_with(L"microsoft.windows.common-controls,")) {
      EXPECT_NE(identity.find(L"version=\"6."), std::wstring::npos);
      if (assembly.lpAssemblyDirectoryName) directory = Lower(assembly.lpAssemblyDirectoryName);
    }
  }
  ASSERT_FALSE(directory.empty()) << "no Common Controls assembly in the process's context";
  // The name alone: the context decides which copy it is.
  HMODULE controls = LoadLibraryW(L"comctl32.dll");
  ASSERT_NE(controls, nullptr);
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(controls, path, MAX_PATH);
  EXPECT_NE(Lower(path).find(L"\\" + directory + L"\\"), std::wstring::npos)
      << "comctl32.dll comes from the assembly's folder "
      << std::string(directory.begin(), directory.end());
  FreeLibrary(controls);
}

}  // namespace
