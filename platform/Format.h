#pragma once
// Format: fills a format string in the run-time library's placeholder syntax.
//
//   "%" [index ":"] ["-"] [width] ["." precision] type
//
// type is one of d u x e f g n m p s (case-insensitive); index, width and
// precision are decimal numbers or "*" (taken from the next argument); "%%"
// gives a single percent sign. After an explicit index the following plain
// placeholders continue with the next argument.
//
// Format strings often come from language files, which are outside input, so
// Format never throws: a placeholder that has no argument, whose argument has
// the wrong type or that is malformed is copied to the result as written
// (e.g. "%1:d" stays "%1:d"), and formatting carries on after it.
//
// Argument types accepted per conversion:
//   d, u, x  integers (and bool); u and x show negative values in two's
//            complement of the argument's size (32 or 64 bits)
//   e f g n m  integers and floating-point numbers
//   p        pointers and integers; printed as upper-case hexadecimal, at
//            least 8 digits (16 for values that need them)
//   s        anything that converts to a string (strings, characters, numbers)

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <type_traits>

namespace vxplatform {

QString Format(const QString &AFormat, const QVariantList &AArgs);

// Wraps one argument for Format: character arrays become strings, pointers
// become void*, everything else goes through QVariant::fromValue.
template <typename T>
QVariant FormatArg(const T &AValue)
{
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, const char *> || std::is_same_v<D, char *>)
        return QVariant(QString::fromUtf8(AValue));
    else if constexpr (std::is_pointer_v<D>)
        return QVariant::fromValue(const_cast<void *>(static_cast<const void *>(AValue)));
    else if constexpr (std::is_same_v<D, QVariant>)
        return AValue;
    else
        return QVariant::fromValue(AValue);
}

// Convenience: FormatArgs(AText, AName, ALine).
template <typename... TArgs>
QString FormatArgs(const QString &AFormat, const TArgs &...AArgs)
{
    return Format(AFormat, QVariantList{FormatArg(AArgs)...});
}

} // namespace vxplatform
