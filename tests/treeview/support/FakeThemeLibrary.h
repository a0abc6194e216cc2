// Stand-ins for the visual-styles library, bound through the theme unit's
// replaceable loader: a system without the library, an old system, and a
// library that has only the entries the family calls, each of which records
// what it was asked (class lists, parts, states, rectangles, edges, flags).
// While bound, its OpenThemeData succeeds for every class list not listed
// in `failing`.
#pragma once

#include <windows.h>

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "KlUxTheme.h"

namespace fixtures {

inline std::string RectText(const RECT* r) {
  if (!r) return "nil";
  return "(" + std::to_string(r->left) + "," + std::to_string(r->top) + "," +
         std::to_string(r->right) + "," + std::to_string(r->bottom) + ")";
}

class FakeThemeLibrary : public kl::TKlThemeLibraryLoader {
 public:
  enum TKind {
    fkRecording,  // the eight entries the family calls, recording
    fkNoLibrary,  // uxtheme.dll cannot be loaded
  };
  explicit FakeThemeLibrary(TKind Kind = fkRecording) : kind(Kind) {}

  // Binds this library in place of whatever was bound; the destructor puts
  // the system's loader back (unbound).
  void Bind() {
    kl::UnbindThemeLibrary();
    kl::SetThemeLibraryLoader(this);
    Current() = this;
    kl::BindThemeLibrary();
  }
  ~FakeThemeLibrary() override {
    kl::UnbindThemeLibrary();
    kl::SetThemeLibraryLoader(nullptr);
    if (Current() == this) Current() = nullptr;
  }
  FakeThemeLibrary(const FakeThemeLibrary&) = delete;
  FakeThemeLibrary& operator=(const FakeThemeLibrary&) = delete;

  OSVERSIONINFOA SystemVersion() override {
    OSVERSIONINFOA v{};
    v.dwOSVersionInfoSize = sizeof v;
    v.dwPlatformId = platform;
    v.dwMajorVersion = major;
    v.dwMinorVersion = minor;
    return v;
  }
  HMODULE LoadModule(const char* FileName) override {
    loads.push_back(FileName);
    return kind == fkNoLibrary ? nullptr : Module();
  }
  FARPROC FindEntry(HMODULE, const char* Name) override {
    lookups.push_back(Name);
    static const std::map<std::string, FARPROC> entries = {
        {"OpenThemeData", Proc(&Open)},
        {"CloseThemeData", Proc(&Close)},
        {"DrawThemeBackground", Proc(&DrawBackground)},
        {"DrawThemeText", Proc(&DrawText)},
        {"GetThemeBackgroundContentRect", Proc(&ContentRect)},
        {"GetThemePartSize", Proc(&PartSize)},
        {"DrawThemeEdge", Proc(&DrawEdge)},
        {"GetThemeColor", Proc(&Color)},
    };
    auto it = entries.find(Name);
    return it == entries.end() ? nullptr : it->second;
  }
  // A module handle that is not any loaded module's.
  static HMODULE Module() { return reinterpret_cast<HMODULE>(static_cast<intptr_t>(0x7150)); }

  // The class list a handle of this library was opened with.
  std::string ClassOf(kl::HTHEME h) const {
    auto it = classes.find(h);
    return it == classes.end() ? "?" : it->second;
  }
  // The log entries that begin with Prefix.
  std::vector<std::string> Calls(const std::string& Prefix) const {
    std::vector<std::string> r;
    for (const std::string& s : log)
      if (s.compare(0, Prefix.size(), Prefix) == 0) r.push_back(s);
    return r;
  }

  TKind kind;
  DWORD platform = VER_PLATFORM_WIN32_NT;
  DWORD major = 5;
  DWORD minor = 1;
  std::vector<std::string> loads;
  std::vector<std::string> lookups;
  std::vector<std::string> log;
  std::set<std::wstring> failing;  // class lists that do not open
  bool drawingRaises = false;
  std::map<kl::HTHEME, std::string> classes;
  std::map<kl::HTHEME, HWND> windows;
  int contentInset = 2;  // how far DrawThemeEdge moves the content rectangle in

 private:
  static FakeThemeLibrary*& Current() {
    static FakeThemeLibrary* current = nullptr;
    return current;
  }
  template <class F>
  static FARPROC Proc(F f) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
  }
  static std::string Narrow(LPCWSTR s) {
    std::string r;
    for (; s && *s; ++s) r += static_cast<char>(*s);
    return r;
  }
  static std::string Head(const char* What, kl::HTHEME h, int Part, int State) {
    return std::string(What) + " " + Current()->ClassOf(h) + " " + std::to_string(Part) + " " +
           std::to_string(State);
  }

  static kl::HTHEME WINAPI Open(HWND Wnd, LPCWSTR ClassList) {
    FakeThemeLibrary* f = Current();
    f->log.push_back("OpenThemeData " + Narrow(ClassList));
    if (f->failing.count(ClassList)) return nullptr;
    auto h = reinterpret_cast<kl::HTHEME>(static_cast<intptr_t>(++f->next_));
    f->classes[h] = Narrow(ClassList);
    f->windows[h] = Wnd;
    return h;
  }
  static HRESULT WINAPI Close(kl::HTHEME h) {
    Current()->log.push_back("CloseThemeData " + Current()->ClassOf(h));
    return S_OK;
  }
  static HRESULT WINAPI DrawBackground(kl::HTHEME h, HDC, int Part, int State, const RECT* R,
                                       const RECT* Clip) {
    Current()->log.push_back(Head("DrawThemeBackground", h, Part, State) + " " + RectText(R) + " " +
                             RectText(Clip));
    if (Current()->drawingRaises) throw std::runtime_error("drawing failed");
    return S_OK;
  }
  static HRESULT WINAPI DrawText(kl::HTHEME h, HDC, int Part, int State, LPCWSTR, int, DWORD, DWORD,
                                 const RECT* R) {
    Current()->log.push_back(Head("DrawThemeText", h, Part, State) + " " + RectText(R));
    return S_OK;
  }
  static HRESULT WINAPI ContentRect(kl::HTHEME h, HDC, int Part, int State, const RECT* Bounds,
                                    RECT* Content) {
    Current()->log.push_back(Head("GetThemeBackgroundContentRect", h, Part, State));
    *Content = *Bounds;
    InflateRect(Content, -1, -1);
    return S_OK;
  }
  static HRESULT WINAPI PartSize(kl::HTHEME h, HDC, int Part, int State, const RECT*, int,
                                 SIZE* Size) {
    Current()->log.push_back(Head("GetThemePartSize", h, Part, State));
    *Size = SIZE{13, 17};
    return S_OK;
  }
  static HRESULT WINAPI DrawEdge(kl::HTHEME h, HDC, int Part, int State, const RECT* R, UINT Edge,
                                 UINT Flags, RECT* Content) {
    Current()->log.push_back(Head("DrawThemeEdge", h, Part, State) + " " + RectText(R) + " edge " +
                             std::to_string(Edge) + " flags " + std::to_string(Flags));
    if (Content && (Flags & BF_ADJUST)) {
      *Content = *R;
      InflateRect(Content, -Current()->contentInset, -Current()->contentInset);
    }
    return S_OK;
  }
  static HRESULT WINAPI Color(kl::HTHEME h, int Part, int State, int, COLORREF* Result) {
    Current()->log.push_back(Head("GetThemeColor", h, Part, State));
    *Result = RGB(1, 2, 3);
    return S_OK;
  }

  int next_ = 0x100;
};

}  // namespace fixtures
