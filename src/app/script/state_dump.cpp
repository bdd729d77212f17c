// SPDX-License-Identifier: MIT
#include "app/script/state_dump.h"

#include <cstdio>

#include "platform/backend.h"
#include "state/globals.h"

// Turns the game's globals, the running backend's clock and the pointer into one compact JSON
// object, then writes it to a file. The pieces are appended in a fixed order to a single string.
// The number helper leaves a comma after its value, so another member has to follow each call.
static void number(std::string* out, const char* key, long long v) {
  *out += '"';
  *out += key;
  *out += "\":";
  *out += std::to_string(v);
  *out += ',';
}

// Names are bytes of code page 437; every byte outside printable ASCII is
// written as the escape of its own value so the file stays plain ASCII.
static void name(std::string* out, const char* s, size_t max) {
  *out += '"';
  // The bound matters for a name that fills its array and has no terminator.
  for (size_t i = 0; i < max && s[i] != '\0'; i++) {
    unsigned char c = (unsigned char)s[i];
    if (c == '"' || c == '\\') {
      *out += '\\';
      *out += (char)c;
    } else if (c < 0x20 || c >= 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      *out += buf;
    } else {
      *out += (char)c;
    }
  }
  *out += '"';
}

std::string state_dump_json(void) {
  std::string o = "{";
  // The time on the running backend's clock, in milliseconds since it started.
  Backend* b = platform_backend();
  // Whole milliseconds, rounded down: 1999 us gives 1; without a backend, 0.
  number(&o, "t", b ? (long long)(b->now_us() / 1000) : 0);
  o += "\"tabela\":[";
  for (int i = 0; i < 9; i++) {
    o += i ? ",[" : "[";
    for (int j = 0; j < 9; j++) {
      if (j) o += ',';
      o += std::to_string(tabela[i][j]);
    }
    o += ']';
  }
  o += "],\"tab\":[";
  for (int k = 0; k < 3; k++) {
    if (k) o += ',';
    o += std::to_string(tab[k]);
  }
  o += "],";
  number(&o, "scor", scor);
  number(&o, "q", q);
  number(&o, "sunet", sunet);
  number(&o, "next", next);
  number(&o, "selectat", selectat);
  number(&o, "iesire", iesire);
  number(&o, "al", al);
  number(&o, "negr", negr);
  number(&o, "negru", negru);
  o += "\"pct\":[";
  for (int k = 0; k < 10; k++) {
    if (k) o += ',';
    o += std::to_string(pct[k]);
  }
  o += "],\"nume\":[";
  for (int k = 0; k < 10; k++) {
    if (k) o += ',';
    name(&o, nume[k], sizeof nume[k]);
  }
  o += "],\"pointer\":{";
  number(&o, "x", pointer_x());
  number(&o, "y", pointer_y());
  // Written by hand because a comma before the closing brace is not valid JSON.
  o += "\"visible\":";
  o += pointer_visible() ? "true" : "false";
  o += "}}";
  return o;
}

bool state_dump_write(const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::string s = state_dump_json() + "\n";
  bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
  // Closes even after a short write; buffered bytes may fail only here.
  return std::fclose(f) == 0 && ok;
}
