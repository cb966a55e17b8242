/*
 * Expands percent placeholders in a text with values from a list of variants. Format() walks the
 * text from left to right, reading each placeholder as an optional index, minus sign, width and
 * precision and then a type letter, and turns the argument into text through the small converters
 * above it. Those return no value for an unsuitable argument, and the placeholder then stays in
 * the result as written, so bad input shows up in the text instead of raising an error. One
 * running argument index serves both the values and the "*" numbers, so the order of reading
 * matters.
 */
#include "platform/Format.h"

#include <QMetaType>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

namespace vxplatform {

namespace {

// Largest index, width or precision a placeholder may give, typed or through "*"; it bounds the
// padding one placeholder can add.
constexpr int kMaxWidth = 100000;

// Keeps both readings of an integer: "d" prints sign and magnitude, "u" and "x" print the unsigned
// form. An int of -1 has Magnitude 1 and Unsigned 4294967295.
struct TIntValue
{
    bool Negative = false;
    quint64 Magnitude = 0; // absolute value
    quint64 Unsigned = 0;  // two's complement in the argument's own size
};

bool IsSignedIntType(int AType, int &ABits)
{
    switch (AType) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Char:
        // Types narrower than int count as 32 bits too, so a short of -1 prints as FFFFFFFF with
        // "x".
        ABits = 32;
        return true;
    case QMetaType::Long:
        ABits = int(sizeof(long) * 8);
        return true;
    case QMetaType::LongLong:
        ABits = 64;
        return true;
    default:
        return false;
    }
}

bool IsUnsignedIntType(int AType)
{
    switch (AType) {
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

std::optional<TIntValue> IntOf(const QVariant &AValue)
{
    const int type = AValue.typeId();
    int bits = 64;
    TIntValue r;
    if (IsSignedIntType(type, bits)) {
        const qint64 v = AValue.toLongLong();
        r.Negative = v < 0;
        // Negating in unsigned arithmetic also works for the lowest qint64, whose absolute value
        // does not fit in a qint64.
        r.Magnitude = r.Negative ? quint64(0) - quint64(v) : quint64(v);
        r.Unsigned = quint64(v);
        // A shift by 64 would be undefined, and a 64-bit value needs no mask.
        if (bits < 64)
            r.Unsigned &= (quint64(1) << bits) - 1;
        return r;
    }
    if (IsUnsignedIntType(type)) {
        r.Magnitude = r.Unsigned = AValue.toULongLong();
        return r;
    }
    // Booleans, floating-point values and digit strings are refused here rather than converted.
    return std::nullopt;
}

std::optional<double> FloatOf(const QVariant &AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        return AValue.toDouble();
    default:
        break;
    }
    // Integers are accepted for the floating-point letters; above 2^53 they may round.
    if (auto i = IntOf(AValue))
        return i->Negative ? -double(i->Magnitude) : double(i->Magnitude);
    return std::nullopt;
}

std::optional<quint64> PointerOf(const QVariant &AValue)
{
    switch (AValue.typeId()) {
    case QMetaType::VoidStar:
        return quint64(reinterpret_cast<quintptr>(AValue.value<void *>()));
    case QMetaType::QObjectStar:
        return quint64(reinterpret_cast<quintptr>(AValue.value<QObject *>()));
    case QMetaType::Nullptr:
        return quint64(0);
    default:
        break;
    }
    if (auto i = IntOf(AValue))
        return i->Unsigned;
    return std::nullopt;
}

std::optional<QString> StringOf(const QVariant &AValue)
{
    if (!AValue.isValid())
        return std::nullopt;
    switch (AValue.typeId()) {
    case QMetaType::QString:
        return AValue.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(AValue.toByteArray());
    case QMetaType::QChar:
        return QString(AValue.value<QChar>());
    // A char is a character here, while IntOf() reads the same argument as a number.
    case QMetaType::Char:
        return QString(QChar::fromLatin1(AValue.value<char>()));
    default:
        break;
    }
    if (AValue.canConvert<QString>())
        return AValue.toString();
    return std::nullopt;
}

// Only lengthens: digits beyond AMinDigits are kept, and a precision of -1 changes nothing.
QString ZeroPad(QString ADigits, int AMinDigits)
{
    if (AMinDigits > ADigits.size())
        ADigits.prepend(QString(AMinDigits - ADigits.size(), QLatin1Char('0')));
    return ADigits;
}

QString GroupThousands(const QString &AFixed)
{
    // AFixed is "[-]ddd[.ddd]".
    QString sign, intPart = AFixed, frac;
    // The sign comes off first, or "-123" would be counted as four places and become "-,123".
    if (intPart.startsWith(QLatin1Char('-'))) {
        sign = QStringLiteral("-");
        intPart.remove(0, 1);
    }
    const qsizetype dot = intPart.indexOf(QLatin1Char('.'));
    if (dot >= 0) {
        frac = intPart.mid(dot);
        intPart.truncate(dot);
    }
    QString grouped;
    for (qsizetype i = 0; i < intPart.size(); ++i) {
        // A comma goes in wherever the number of digits left is a multiple of three: "1234567"
        // gets one before the 2 and one before the 5.
        if (i > 0 && (intPart.size() - i) % 3 == 0)
            grouped += QLatin1Char(',');
        grouped += intPart.at(i);
    }
    return sign + grouped + frac;
}

// Scientific form as the run-time library prints it: precision counts the
// significant digits, the exponent has a sign and at least three digits.
QString Scientific(double AValue, int APrecision)
{
    if (!std::isfinite(AValue))
        return QString::number(AValue);
    // The 'e' format counts digits after the point, hence one less than APrecision. With 15,
    // 1234.5 gives "1.23450000000000E+03", and the exponent is then padded to "+003".
    QString s = QString::number(AValue, 'e', qMax(0, APrecision - 1)).toUpper();
    const qsizetype e = s.indexOf(QLatin1Char('E'));
    if (e < 0)
        return s;
    QString mantissa = s.left(e);
    QString exp = s.mid(e + 1);
    QChar sign = QLatin1Char('+');
    if (!exp.isEmpty() && (exp.at(0) == QLatin1Char('+') || exp.at(0) == QLatin1Char('-'))) {
        sign = exp.at(0);
        exp.remove(0, 1);
    }
    return mantissa + QLatin1Char('E') + sign + ZeroPad(exp, 3);
}

// General form: shortest of fixed and scientific, trailing zeros removed.
QString General(double AValue, int APrecision)
{
    if (!std::isfinite(AValue))
        return QString::number(AValue);
    QString s = QString::number(AValue, 'g', APrecision).toUpper();
    const qsizetype e = s.indexOf(QLatin1Char('E'));
    if (e < 0)
        return s;
    // Qt writes "1.5E+20"; the library writes "1.5E20" and "1.5E-7".
    QString mantissa = s.left(e);
    QString exp = s.mid(e + 1);
    QString sign;
    if (!exp.isEmpty() && (exp.at(0) == QLatin1Char('+') || exp.at(0) == QLatin1Char('-'))) {
        if (exp.at(0) == QLatin1Char('-'))
            sign = QStringLiteral("-");
        exp.remove(0, 1);
    }
    // Qt pads the exponent to two digits, so "07" becomes "7"; the last digit stays.
    while (exp.size() > 1 && exp.at(0) == QLatin1Char('0'))
        exp.remove(0, 1);
    return mantissa + QLatin1Char('E') + sign + exp;
}

bool ReadNumber(const QString &AText, qsizetype &APos, int &AValue)
{
    const qsizetype start = APos;
    qint64 v = 0;
    while (APos < AText.size() && AText.at(APos).isDigit() && AText.at(APos).unicode() < 128) {
        v = v * 10 + (AText.at(APos).unicode() - '0');
        // Clamping keeps v small while the remaining digits are still consumed, and the limit lies
        // above kMaxWidth, so the caller still rejects the number.
        if (v > 1000000) // guard against absurd widths from outside input
            v = 1000000;
        ++APos;
    }
    AValue = int(v);
    return APos > start;
}

} // namespace

QString Format(const QString &AFormat, const QVariantList &AArgs)
{
    QString result;
    result.reserve(AFormat.size() + 16 * AArgs.size());
    int argIndex = 0;
    const qsizetype n = AFormat.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = AFormat.at(i);
        if (c != QLatin1Char('%')) {
            result += c;
            ++i;
            continue;
        }
        const qsizetype start = i;
        ++i;
        if (i < n && AFormat.at(i) == QLatin1Char('%')) {
            result += QLatin1Char('%');
            ++i;
            continue;
        }

        bool failed = false; // well-formed, but an argument is missing or wrong
        auto nextArg = [&](QVariant &AOut) {
            // The index can be negative when "%*:d" takes it from an argument.
            if (argIndex < 0 || argIndex >= AArgs.size()) {
                failed = true;
                ++argIndex;
                return;
            }
            AOut = AArgs.at(argIndex++);
        };
        // A number or "*" (which reads the next argument as an integer).
        auto readSpec = [&](int &AOut, bool &AFound) -> bool {
            AFound = false;
            if (i < n && AFormat.at(i) == QLatin1Char('*')) {
                ++i;
                AFound = true;
                QVariant v;
                nextArg(v);
                // Returning true says that the syntax was fine; the failure travels in "failed",
                // and parsing goes on so that the whole placeholder can be copied out.
                if (failed)
                    return true;
                auto iv = IntOf(v);
                if (!iv || iv->Magnitude > quint64(kMaxWidth)) {
                    failed = true;
                    return true;
                }
                AOut = iv->Negative ? -int(iv->Magnitude) : int(iv->Magnitude);
                return true;
            }
            AFound = ReadNumber(AFormat, i, AOut);
            if (AFound && AOut > kMaxWidth)
                failed = true; // absurd width from outside input: leave it visible
            return AFound;
        };

        int width = 0, precision = -1;
        bool haveWidth = false;
        bool leftJustify = false;
        int first = 0;
        bool found = false;
        // The first number is ambiguous until the next character is seen: in "%2:8d" the 2 is an
        // argument index, in "%8d" the 8 is a width.
        readSpec(first, found);
        if (found && i < n && AFormat.at(i) == QLatin1Char(':')) {
            ++i;
            if (!failed)
                argIndex = first; // explicit index; following plain placeholders continue after it
            found = false;
        }
        if (found) {
            width = first;
            haveWidth = true;
        } else {
            if (i < n && AFormat.at(i) == QLatin1Char('-')) {
                leftJustify = true;
                ++i;
            }
            readSpec(width, haveWidth);
        }
        if (i < n && AFormat.at(i) == QLatin1Char('.')) {
            ++i;
            int p = 0;
            bool pf = false;
            if (readSpec(p, pf))
                precision = p;
            else {
                // "." without a number: malformed.
                result += QLatin1Char('%');
                // Steps back to just after the percent sign, so the following characters are read
                // again and a later placeholder still works: in "%.%d" the "%d" is filled in.
                i = start + 1;
                continue;
            }
        }
        // Only "*" can give a negative width; -6 from an argument means the same as "-6" typed in
        // the text.
        if (haveWidth && width < 0) {
            leftJustify = true;
            width = -width;
        }
        // A negative precision from "*" counts as not given.
        if (precision < -1)
            precision = -1;

        const QChar type = i < n ? AFormat.at(i).toLower() : QChar();
        static const QString kTypes = QStringLiteral("duxefgnmps");
        // Covers a lone percent sign as in "100% done", and one at the end of the text, where type
        // is null.
        if (type.isNull() || !kTypes.contains(type)) {
            // Not a placeholder: keep the percent sign and the text after it as written.
            result += QLatin1Char('%');
            i = start + 1;
            continue;
        }
        ++i;
        const QString written = AFormat.mid(start, i - start);

        QVariant arg;
        // With "%*d %s" and the arguments "x", 5, "y", the "*" fails on "x", the 5 is skipped and
        // "%s" still gets "y".
        if (!failed)
            nextArg(arg);
        else
            ++argIndex; // keep the positions of the placeholders that follow
        QString text;
        if (!failed) {
            switch (type.unicode()) {
            case 'd': {
                auto v = IntOf(arg);
                if (!v) {
                    failed = true;
                    break;
                }
                // The sign is added after the padding, so -5 with "%.3d" gives "-005".
                text = ZeroPad(QString::number(v->Magnitude), precision);
                if (v->Negative)
                    text.prepend(QLatin1Char('-'));
                break;
            }
            case 'u': {
                auto v = IntOf(arg);
                if (!v) {
                    failed = true;
                    break;
                }
                text = ZeroPad(QString::number(v->Unsigned), precision);
                break;
            }
            case 'x': {
                auto v = IntOf(arg);
                if (!v) {
                    failed = true;
                    break;
                }
                text = ZeroPad(QString::number(v->Unsigned, 16).toUpper(), precision);
                break;
            }
            case 'p': {
                auto v = PointerOf(arg);
                if (!v) {
                    failed = true;
                    break;
                }
                // Prints at least eight hex digits and ignores the precision; longer addresses
                // appear in full.
                text = ZeroPad(QString::number(*v, 16).toUpper(), 8);
                break;
            }
            case 'e': {
                auto v = FloatOf(arg);
                if (!v) {
                    failed = true;
                    break;
                }
                text = Scientific(*v, precision < 0 ? 15 : qMin(precision, 18));
                break;
            }
            case 'f':
            case 'n':
            case 'm': {
                auto v = FloatOf(arg);
                if (!v) {
                    failed = true;
                    break;
                }
                // Without a precision two decimals are used, and 18 is the most. "n" and "m"
                // differ from "f" just by the commas: 1234567.891 gives "1,234,567.89".
                const int prec = precision < 0 ? 2 : qMin(precision, 18);
                text = std::isfinite(*v) ? QString::number(*v, 'f', prec) : QString::number(*v);
                if (type != QLatin1Char('f') && std::isfinite(*v))
                    text = GroupThousands(text);
                break;
            }
            case 'g': {
                auto v = FloatOf(arg);
                if (!v) {
                    failed = true;
                    break;
                }
                // A precision of 0 counts as not given here, unlike "f", where it drops the
                // decimals.
                text = General(*v, precision <= 0 ? 15 : qMin(precision, 18));
                break;
            }
            case 's': {
                auto v = StringOf(arg);
                if (!v) {
                    failed = true;
                    break;
                }
                text = *v;
                // For strings the precision is a maximum length: "%.3s" turns "abcdef" into "abc".
                if (precision >= 0 && precision < text.size())
                    text.truncate(precision);
                break;
            }
            default:
                failed = true;
                break;
            }
        }
        if (failed) {
            result += written;
            continue;
        }
        // The width is a minimum, and longer text is never cut. With 42, "%6d" gives four spaces
        // before the number and "%-6d" four after it.
        if (haveWidth && width > text.size()) {
            const QString pad(width - text.size(), QLatin1Char(' '));
            text = leftJustify ? text + pad : pad + text;
        }
        result += text;
    }
    return result;
}

} // namespace vxplatform
