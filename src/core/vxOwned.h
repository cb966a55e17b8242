#pragma once
// The owning handle of syntax-tree nodes (and of other objects that have one
// owner): whoever holds the handle owns the object until it hands it on, to a
// node's child slot or list, to a builder's caller, or to a container.
// Freeing is plain delete, so the handle is a std::unique_ptr.

#include <memory>

template <class T>
using TvxOwned = std::unique_ptr<T>;

// The handle's object as a T, which the caller knows it to be (a node made
// through its class record, or one checked with dynamic_cast); the new
// handle takes ownership over.
template <class T, class U>
TvxOwned<T> vxOwnedCast(TvxOwned<U> &&AOwned)
{
    return TvxOwned<T>(static_cast<T *>(AOwned.release()));
}
