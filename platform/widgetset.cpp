#include "platform/widgetset.h"

#include <cstdio>
#include <cstdlib>

namespace {
Widgetset* backend = nullptr;  // not owned: the backend outlives every unit
}

void UseWidgetset(Widgetset& ws) { backend = &ws; }

Widgetset& WS() {
  if (!backend) {
    // A program or test that forgot to hand its backend in: nothing could work.
    std::fputs("flonkie: no backend was handed to the program\n", stderr);
    std::abort();
  }
  return *backend;
}
