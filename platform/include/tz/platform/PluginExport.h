// The mark of a plug-in export. Plug-ins build with hidden symbols, so only
// the functions marked here are visible to the loader: plain C names, found by
// dlsym exactly as the callers spell them.
//
//   TZ_PLUGIN_EXPORT int Name(void* arg);
//   TZ_PLUGIN_EXPORT int Name2(void* first, void* second);
#pragma once

#define TZ_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
