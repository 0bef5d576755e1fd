// In-memory dialog template builder shared by mkdriver (for its hidden
// dialog-unit probe dialog) and the self-test sample dialog.
//
// The layout written here is the one DialogBoxIndirectParam and
// CreateDialogIndirectParam expect: a DLGTEMPLATE (or DLGTEMPLATEEX when a
// font weight / italic flag is needed) followed by the menu, class and title
// arrays, the optional font block and the DWORD-aligned item templates.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace mkdriver {

// Predefined control classes, as the ordinal atoms used inside templates.
enum class ControlClass : WORD {
  Button = 0x0080,
  Edit = 0x0081,
  Static = 0x0082,
  ListBox = 0x0083,
  ScrollBar = 0x0084,
  ComboBox = 0x0085,
};

struct FontSpec {
  std::string_view face;  // ANSI face name; empty means "no DS_SETFONT"
  WORD points = 8;
  WORD weight = 0;        // only honoured by the extended template
  bool italic = false;    // only honoured by the extended template
  BYTE charset = DEFAULT_CHARSET;
  bool extended = false;  // write DLGTEMPLATEEX instead of DLGTEMPLATE
};

class DialogTemplateBuilder {
 public:
  // style must not contain DS_SETFONT; it is added when font.face is set.
  DialogTemplateBuilder(DWORD style, short x, short y, short cx, short cy,
                        std::string_view title, const FontSpec& font)
      : extended_(font.extended) {
    if (!font.face.empty()) style |= DS_SETFONT;
    if (extended_) {
      putWord(1);       // dlgVer
      putWord(0xFFFF);  // signature
      putDword(0);      // helpID
      putDword(0);      // exStyle
      putDword(style);
    } else {
      putDword(style);
      putDword(0);      // exStyle
    }
    countIndex_ = words_.size();
    putWord(0);         // item count, patched by addControl
    putShort(x);
    putShort(y);
    putShort(cx);
    putShort(cy);
    putWord(0);         // no menu
    putWord(0);         // default dialog class
    putString(title);
    if (!font.face.empty()) {
      putWord(font.points);
      if (extended_) {
        putWord(font.weight);
        putWord(static_cast<WORD>((font.italic ? 1u : 0u) |
                                  (static_cast<unsigned>(font.charset) << 8)));
      }
      putString(font.face);
    }
  }

  void addControl(ControlClass cls, DWORD style, short x, short y, short cx,
                  short cy, WORD id, std::string_view text) {
    alignDword();
    style |= WS_CHILD;
    if (extended_) {
      putDword(0);      // helpID
      putDword(0);      // exStyle
      putDword(style);
    } else {
      putDword(style);
      putDword(0);      // exStyle
    }
    putShort(x);
    putShort(y);
    putShort(cx);
    putShort(cy);
    if (extended_) {
      // A 16-bit 0xFFFF id is stored as 0x0000FFFF so that it reads back as
      // 65535, the same value a classic template produces.
      putDword(id);
    } else {
      putWord(id);
    }
    putWord(0xFFFF);    // class given as an ordinal
    putWord(static_cast<WORD>(cls));
    putString(text);
    putWord(0);         // no creation data
    ++words_[countIndex_];
  }

  // Valid until the builder is modified or destroyed. std::vector storage is
  // allocated by operator new, so it is at least DWORD aligned.
  [[nodiscard]] const DLGTEMPLATE* get() const {
    return reinterpret_cast<const DLGTEMPLATE*>(words_.data());
  }

 private:
  void putWord(WORD w) { words_.push_back(w); }
  void putShort(short s) { words_.push_back(static_cast<WORD>(s)); }
  void putDword(DWORD d) {
    words_.push_back(LOWORD(d));
    words_.push_back(HIWORD(d));
  }
  void alignDword() {
    if (words_.size() % 2 != 0) words_.push_back(0);
  }
  // Converts an ANSI string (system code page) to a NUL-terminated UTF-16
  // array inside the template.
  void putString(std::string_view s) {
    if (!s.empty()) {
      const int n = MultiByteToWideChar(CP_ACP, 0, s.data(),
                                        static_cast<int>(s.size()), nullptr, 0);
      if (n > 0) {
        std::vector<wchar_t> wide(static_cast<std::size_t>(n));
        MultiByteToWideChar(CP_ACP, 0, s.data(), static_cast<int>(s.size()),
                            wide.data(), n);
        for (wchar_t c : wide) words_.push_back(static_cast<WORD>(c));
      }
    }
    words_.push_back(0);
  }

  std::vector<WORD> words_;
  std::size_t countIndex_ = 0;
  bool extended_ = false;
};

}  // namespace mkdriver
