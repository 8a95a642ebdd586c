// Helper for the installer tests, run under Wine:
//   run COMMAND_LINE [TIMEOUT_MS]  runs the command line as it is (say an UninstallString) and
//                                  waits until it and every process it started have ended; an
//                                  NSIS uninstaller hands its work to a copy of itself and
//                                  returns at once. Prints exit=N of the first process and
//                                  child=N IMAGE for each process it started.
//   image PID                      prints image=PATH, the process's executable
// Output is UTF-8.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace {

std::string Utf8(const wchar_t* s) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, s, -1, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, s, -1, out.data(), n, nullptr, nullptr);
  return out;
}

// The executable of a process; empty when it has already gone.
std::wstring ImageOf(DWORD pid) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
  if (!process) return {};
  std::wstring path(32768, L'\0');
  DWORD size = static_cast<DWORD>(path.size());
  const BOOL ok = QueryFullProcessImageNameW(process, 0, path.data(), &size);
  CloseHandle(process);
  path.resize(ok ? size : 0);
  return path;
}

std::wstring Upper(std::wstring s) {
  for (wchar_t& c : s)
    if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
  return s;
}

int Run(const wchar_t* commandLine, DWORD timeoutMs) {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (!job) {
    std::printf("error=CreateJobObject %lu\n", GetLastError());
    return 1;
  }
  std::wstring line = commandLine;
  STARTUPINFOW si{};
  si.cb = sizeof(si);
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr,
                      nullptr, &si, &pi)) {
    std::printf("error=CreateProcess %lu\n", GetLastError());
    return 1;
  }
  // In the job before it runs, so that whatever it starts is in the job too.
  if (!AssignProcessToJobObject(job, pi.hProcess)) {
    std::printf("error=AssignProcessToJobObject %lu\n", GetLastError());
    TerminateProcess(pi.hProcess, 1);
    return 1;
  }
  ResumeThread(pi.hThread);
  // Wine starts its desktop process (explorer.exe) when a first window needs it, and that
  // stays: processes of the system's own folder are not waited for.
  wchar_t system[MAX_PATH] = {};
  GetSystemWindowsDirectoryW(system, MAX_PATH);
  const std::wstring systemDir = Upper(system) + L"\\";
  struct Started {
    HANDLE Process;
    std::wstring Image;
  };
  std::map<DWORD, Started> started{{pi.dwProcessId, {pi.hProcess, L""}}};
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    struct {
      JOBOBJECT_BASIC_PROCESS_ID_LIST list;
      ULONG_PTR more[255];
    } ids{};
    ids.list.NumberOfAssignedProcesses = 256;
    if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof(ids), nullptr)) {
      std::printf("error=QueryInformationJobObject %lu\n", GetLastError());
      return 1;
    }
    // Each process is opened while it runs, so that its exit code can be read afterwards.
    for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList; ++i) {
      const DWORD pid = static_cast<DWORD>(ids.list.ProcessIdList[i]);
      if (started.count(pid)) continue;
      const std::wstring image = ImageOf(pid);
      if (!image.empty() && Upper(image).rfind(systemDir, 0) == 0) {
        started[pid] = {nullptr, image};
        continue;
      }
      HANDLE process =
          OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
      if (process) started[pid] = {process, image};
    }
    std::string waiting;
    for (const auto& [pid, p] : started) {
      if (p.Process && WaitForSingleObject(p.Process, 0) == WAIT_TIMEOUT) {
        // Appended piece by piece: GCC 12 sees a false -Wrestrict in a chain of operator+.
        waiting.append(" ").append(std::to_string(pid)).append("=");
        waiting.append(Utf8(p.Image.c_str()));
      }
    }
    if (waiting.empty()) break;
    if (GetTickCount64() >= deadline) {
      std::printf("error=still running after %lu ms:%s\n", timeoutMs, waiting.c_str());
      return 1;
    }
    Sleep(10);
  }
  for (const auto& [pid, p] : started) {
    if (!p.Process) continue;
    DWORD code = 0;
    GetExitCodeProcess(p.Process, &code);
    if (pid == pi.dwProcessId)
      std::printf("exit=%lu\n", code);
    else
      std::printf("child=%lu %s\n", code, Utf8(p.Image.c_str()).c_str());
  }
  return 0;
}

int Image(DWORD pid) {
  const std::wstring image = ImageOf(pid);
  if (image.empty()) {
    std::printf("error=no process %lu\n", pid);
    return 1;
  }
  std::printf("image=%s\n", Utf8(image.c_str()).c_str());
  return 0;
}

}  // namespace

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  int rc = 2;
  if (argc >= 3 && std::wstring(argv[1]) == L"run")
    rc = Run(argv[2], argc >= 4 ? std::wcstoul(argv[3], nullptr, 10) : 120000);
  else if (argc == 3 && std::wstring(argv[1]) == L"image")
    rc = Image(std::wcstoul(argv[2], nullptr, 10));
  else
    std::fprintf(stderr, "usage: pkgtool run COMMAND_LINE [TIMEOUT_MS] | image PID\n");
  std::fflush(stdout);
  return rc;
}
