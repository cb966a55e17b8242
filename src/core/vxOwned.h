#pragma once
// The owning handle of syntax-tree nodes (and of other objects that have one
// owner): whoever holds the handle owns the object until it hands it on, to a
// node's child slot or list, to a builder's caller, or to a container.
// Freeing is plain delete, so the handle is a std::unique_ptr.

#include <memory>

template <class T>
using TvxOwned = std::unique_ptr<T>;
