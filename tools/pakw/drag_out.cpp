#include "tools/pakw/drag_out.h"

#include <ole2.h>
#include <shlobj.h>

#include <atomic>
#include <cstring>
#include <new>
#include <set>

#include "tools/pak/host/entry_names.h"
#include "tools/pak/host/host.h"
#include "tools/pakw/wide_text.h"

namespace pakw {

namespace {

// A file name as Windows compares it: letters without regard to case.
std::wstring fileKey(const std::wstring& path) {
  std::wstring upper = path;
  if (!upper.empty()) CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
  return upper;
}

}  // namespace

std::vector<std::string> dragItems(const std::vector<ArchiveEntry>& entries, const std::string& base) {
  const std::vector<std::string> above =
      base.empty() ? std::vector<std::string>() : pak_tool::nameComponents(base.substr(0, base.size() - 1));
  std::vector<std::string> items;
  std::set<std::wstring> seen;
  for (const ArchiveEntry& entry : entries) {
    const std::vector<std::string> components = pak_tool::nameComponents(entry.name);
    if (components.size() <= above.size()) continue;
    bool below = true;
    for (size_t i = 0; i < above.size() && below; ++i) below = components[i] == above[i];
    if (!below) continue;
    std::string item;
    bool named = true;
    for (size_t i = 0; i <= above.size() && named; ++i) {
      std::string host;
      pak_tool::Message why;
      named = pak_host::hostFromStored(components[i], host, why);
      item += (i == 0 ? "" : "\\") + host;
    }
    if (named && seen.insert(fileKey(wideFromUtf8(item))).second) items.push_back(item);
  }
  return items;
}

HGLOBAL dropFilesBlock(const std::vector<std::wstring>& paths) {
  // The header, then each path with its NUL, and one NUL more at the end.
  size_t characters = 1;
  for (const std::wstring& path : paths) characters += path.size() + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + characters * sizeof(wchar_t));
  if (block == nullptr) return nullptr;
  auto* files = static_cast<DROPFILES*>(GlobalLock(block));
  if (files == nullptr) {
    GlobalFree(block);
    return nullptr;
  }
  files->pFiles = sizeof(DROPFILES);
  files->fWide = TRUE;
  auto* name = reinterpret_cast<wchar_t*>(reinterpret_cast<char*>(files) + sizeof(DROPFILES));
  for (const std::wstring& path : paths) {
    std::memcpy(name, path.c_str(), (path.size() + 1) * sizeof(wchar_t));
    name += path.size() + 1;
  }
  GlobalUnlock(block);
  return block;
}

namespace {

CLIPFORMAT preferredEffectFormat() {
  static const auto format = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CFSTR_PREFERREDDROPEFFECT));
  return format;
}

// CF_HDROP and the preferred effect, both in global memory, which the
// receiver frees (no pUnkForRelease).
class FileDataObject final : public IDataObject {
 public:
  explicit FileDataObject(std::vector<std::wstring> paths) : paths_(std::move(paths)) {}

  void setPaths(std::vector<std::wstring> paths) { paths_ = std::move(paths); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDataObject) {
      *object = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (format == nullptr || medium == nullptr) return E_INVALIDARG;
    const HRESULT offered = QueryGetData(format);
    if (offered != S_OK) return offered;
    HGLOBAL block = nullptr;
    if (format->cfFormat == CF_HDROP) {
      block = dropFilesBlock(paths_);
    } else {
      block = GlobalAlloc(GMEM_MOVEABLE, sizeof(DWORD));
      if (auto* effect = block != nullptr ? static_cast<DWORD*>(GlobalLock(block)) : nullptr) {
        *effect = DROPEFFECT_COPY;
        GlobalUnlock(block);
      }
    }
    if (block == nullptr) return E_OUTOFMEMORY;
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return DATA_E_FORMATETC; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    if (format == nullptr) return E_INVALIDARG;
    if (format->cfFormat != CF_HDROP && format->cfFormat != preferredEffectFormat()) return DV_E_FORMATETC;
    if (format->dwAspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    if ((format->tymed & TYMED_HGLOBAL) == 0) return DV_E_TYMED;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override {
    if (out == nullptr) return E_INVALIDARG;
    if (in != nullptr) *out = *in;
    out->ptd = nullptr;
    return DATA_S_SAMEFORMATETC;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) override {
    if (formats == nullptr) return E_INVALIDARG;
    *formats = nullptr;
    if (direction != DATADIR_GET) return E_NOTIMPL;
    const FORMATETC offered[] = {{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
                                 {preferredEffectFormat(), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}};
    return SHCreateStdEnumFmtEtc(2, offered, formats);
  }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  ~FileDataObject() = default;

  std::atomic<ULONG> references_{1};
  std::vector<std::wstring> paths_;
};

// The source's side of the drag: when to go on, drop or cancel, and the
// files written at the drop. States: dragging (the button held), then
// preparing (the files being written, asked again meanwhile: the drag
// waits), then done.
class PreparingDropSource final : public IDropSource {
 public:
  PreparingDropSource(IDataObject* data, const std::function<std::vector<std::wstring>()>& prepare)
      : data_(data), prepare_(prepare) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDropSource) {
      *object = static_cast<IDropSource*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  // Lives on dragFiles's stack, for the drag's length.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }

  HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL escape, DWORD keys) override {
    // Asked again while the files are written (the drag's own timer runs
    // on in the progress dialog's messages): the drop waits for them.
    if (preparing_) return S_OK;
    if (escape || (keys & MK_RBUTTON) != 0) return DRAGDROP_S_CANCEL;
    if ((keys & MK_LBUTTON) != 0) return S_OK;
    if (effect_ == DROPEFFECT_NONE || overOwnWindow()) return DRAGDROP_S_CANCEL;
    // The files now: the progress dialog's Cancel must take a click, which
    // the drag's capture of the mouse would take instead.
    ReleaseCapture();
    preparing_ = true;
    std::vector<std::wstring> written = prepare_();
    preparing_ = false;
    if (written.empty()) return DRAGDROP_S_CANCEL;
    setFileDataPaths(data_, written);
    return DRAGDROP_S_DROP;
  }
  HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
    if (!preparing_) effect_ = effect;
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }

 private:
  // A window of pakw's own under the pointer: the list itself, say, where
  // a drop means nothing (and on Windows would reach WM_DROPFILES).
  static bool overOwnWindow() {
    POINT at;
    if (!GetCursorPos(&at)) return false;
    HWND window = WindowFromPoint(at);
    DWORD process = 0;
    return window != nullptr && GetWindowThreadProcessId(window, &process) != 0 && process == GetCurrentProcessId();
  }

  IDataObject* data_;
  const std::function<std::vector<std::wstring>()>& prepare_;
  DWORD effect_ = DROPEFFECT_NONE;  // what the target under the pointer last said it would do
  bool preparing_ = false;
};

}  // namespace

IDataObject* newFileDataObject(const std::vector<std::wstring>& paths) {
  return new (std::nothrow) FileDataObject(paths);
}

void setFileDataPaths(IDataObject* data, const std::vector<std::wstring>& paths) {
  static_cast<FileDataObject*>(data)->setPaths(paths);
}

bool dragFiles(const std::vector<std::wstring>& paths, const std::function<std::vector<std::wstring>()>& prepare) {
  IDataObject* data = newFileDataObject(paths);
  if (data == nullptr) return false;
  PreparingDropSource source(data, prepare);
  DWORD effect = DROPEFFECT_NONE;
  const HRESULT result = DoDragDrop(data, &source, DROPEFFECT_COPY, &effect);
  data->Release();
  return result == DRAGDROP_S_DROP && (effect & DROPEFFECT_COPY) != 0;
}

}  // namespace pakw
