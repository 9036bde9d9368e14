// The resource holders of the layers above vcl/: the one family that vcl/
// holds its own resources with (UniqueHandle, UniqueFileHandle, LocalMemory),
// and the name of a tool-help snapshot's holder.
#pragma once
#include "vcl/ownedResources.hpp"

// Tool-help snapshots fail as files do, with INVALID_HANDLE_VALUE.
using UniqueSnapshotHandle = BasicHandle<InvalidIsEmpty>;
