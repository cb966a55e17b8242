// qtcore_floor: a program that links only Qt Core and makes one string from
// its first argument. bench/anchor_compare.sh (START=1) times a whole run of
// it beside the one-statement parse, as the floor of any program that loads
// Qt as shared libraries.

#include <QString>

int main(int argc, char **argv)
{
    const QString text = QString::fromUtf8(argc > 1 ? argv[1] : argv[0]);
    return text.isEmpty() ? 1 : 0;
}
