// The generator of benchmark knowledge bases: a whole knowledge base from a
// topic count, a seed and a folder count, the same bytes for the same three.
//
// The base lies below the output folder as the program reads it when that
// folder is mapped as drive C: (see TzKbBuilder.h):
//
//   <out>/KB1/TzB.PTH        one subject folder a line, "C:\KB1\<group>\HTX\<subject>\"
//   <out>/KB1/TzBSub.acf     one subject record a folder (share levels)
//   <out>/KB1/<group>/HTX/<group>/<group>.top   the group's page: a pointer
//                            node to every topic of the group's subjects
//   <out>/KB1/<group>/HTX/<subject>/Tnnnnn.htx  the topics
//   <out>/KB1/<group>/HTX/<subject>/Dnnnn.dbf   the record table the topics'
//                            table pointers name
//   <out>/KB1/<first group>/HTX/<first group>/Home.top  the first page: a
//                            pointer node to every group's page
//
// Folders come in groups of ten: the group's own folder (a subject named
// after the group) and nine subject folders; topics go round the subject
// folders. Each topic has about twenty nodes: the first node (title, dates,
// author, text and a list of links to the others), text nodes with links,
// a node with a node nested in it, and one node of every pointer kind (a
// file pointer to another topic, a file pointer into its own topic, an alias,
// a show pointer to the nested node, a table, a web and a program pointer).
// Only the knowledge base's topics and path and subject tables are written;
// the file and link tables are the program's to build.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

// With `builders` set, what the builders' benches need is added (without
// it the bytes are those above, unchanged):
// - the marker phrase (TzKbGenMarker) as a line of one text node in every
//   `markerEvery`, counted over the base's text nodes in topic order;
// - `links` file pointers in every topic, "tnnnnn Link kk", to the first
//   node of other topics, the first to the next topic (so a topic reaches
//   every later one, and the first page every topic through file pointers
//   alone).
struct TzKbGenOptions {
    int topics = 1000;
    uint64_t seed = 1;
    int folders = 0;  // 0: TzKbGenFolders(topics)
    bool builders = false;
    int markerEvery = 10;
    int links = 10;
};

inline constexpr const char* TzKbGenMarker = "Marker phrase of the lantern harbour";

// The folder count of a base of this many topics when none is given: 11 per
// 100 topics (1,100 at 10,000 topics), at least 2.
int TzKbGenFolders(int topics);

struct TzKbGenSummary {
    int folders = 0;
    int groups = 0;
    int topics = 0;  // topic files, the group pages and the first page included
    int nodes = 0;   // nested nodes included
    uint64_t bytes = 0;  // of the topic files
    // Pointer nodes of the topics by kind (the pages' file pointers apart).
    int filePointers = 0;     // to other topics (the builders' links included)
    int ownPointers = 0;      // file pointers into their own topic ("NoAutoDelete")
    int aliases = 0;          // "Special" pointers to another topic's first node
    int showPointers = 0;
    int tablePointers = 0;
    int webPointers = 0;
    int programPointers = 0;
    int markers = 0;          // lines with the marker phrase
};

// Writes the base below out (the folders are made; files there are
// replaced). Throws std::runtime_error when a file cannot be written or
// the options are out of range (topics < 1, folders < 0).
TzKbGenSummary TzKbGenerate(const TzKbGenOptions& options, const std::filesystem::path& out);

// One topic of `nodes` text nodes named "Node0" to "Node<nodes-1>", each with
// a title, a date, a few text lines and a link to the next node: the big
// topics of the topic-document benches. The same bytes for the same seed.
std::string TzKbGenBigTopic(int nodes, uint64_t seed);

// The names the generator gives, for benches and tests.
std::string TzKbGenTopicFile(int topic);   // "T00012.htx", topic from 0
std::string TzKbGenTopicNode(int topic);   // its first node, "Topic 00012"
std::string TzKbGenLastNode(int topic);    // its last node
