#include "tz/core/TzAppWindows.h"

const std::vector<TzDocTemplateSpec>& TzDocTemplateSpecs() {
    static const std::vector<TzDocTemplateSpec> specs = {
        {129, "CTzNDoc", "CTzCFrame", "CTzNView",
         "\nTopic\nKnowledge Base Entry\nKnowledge Base Entry (*.TOP)\n.TOP\nWinTzB.Entry\nWinTzB Entry"},
        {132, "CTzNDoc", "CTzCFrame", "CTzNView",
         "\nTopic\nKnowledge Base Content\nKnowledge Base Content (*.HTX)\n.HTX\nWinTzB.Content\nWinTzB Content"},
        {131, "CTzNDoc", "CTzCFrame", "CTzNEdit", "\nTopic\n\n\n\nWinTzB.Document\nWinTzB Document"},
        {131, "CTzNDoc", "CTzCFrame", "CTzFEdit", "\nTopic\n\n\n\nWinTzB.Document\nWinTzB Document"},
        {138, "CTzChatDoc", "CTzNCFrame", "CTzChatView",
         "\nChatP\nNetwork Traffic\nNetwork Traffic (*.net)\n.net\nWinTzB.Traffic\nWinTzB Network Traffic"},
        {139, "CTzChatDoc", "CTzNCFrame", "CTzCSendView", "\n\n\n\n\n\n"},
        {227, "CTzNDoc", "CTzCFrame", "CTzNDrv",
         "\nTopic\nKnowledge Base Entry\nKnowledge Base Entry (*.xtx)\n.xtx\nWinTzB.Script\nWinTzB Script"},
        {253, "CTzRAOSD", "CTzCFrame", "CTzRAOSV",
         "\nRAO\nRAO Traffic\nRAO Traffic (*.rop)\n.rop\nTzBRAO.Traffic\nWinTzB RAO Network Traffic"},
        {225, "CTzRAOCD", "CTzCFrame", "CTzRAOCV",
         "\nRA0\nRA0 Traffic\nRA0 Traffic (*.ra0)\n.ra0\nTzBRA0.Traffic\nWinTzB RA0 Network Traffic"},
    };
    return specs;
}
