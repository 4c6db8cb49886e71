// The mark of a plug-in export. Plug-ins build with hidden symbols, so only
// the functions marked here are visible to the loader: plain C names, found by
// dlsym exactly as the callers spell them.
//
//   TZ_PLUGIN_EXPORT int Name(void* arg);
//   TZ_PLUGIN_EXPORT int Name2(void* first, void* second);
#pragma once

#define TZ_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

// The plug-ins of a build with the tests (TZ_PLUGIN_TEST_DOORS, set by the
// build) also have exports that only the tests call: they hold a worker,
// fail the next task start or hand out a plug-in's worker blocks. They are
// written between "#ifdef TZ_PLUGIN_TEST_DOORS" and "#endif", so that a
// plug-in built without the tests has none a caller could reach by name.
