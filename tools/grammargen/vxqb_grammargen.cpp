// vxqb_grammargen: reads a dialect's grammar text at build time and writes the
// C++ header its rule builders read decisions by.
//
//   vxqb_grammargen --name UNIVERSAL --rule-prefix ur --grammar FILE
//                   --choices FILE --output FILE [--update-choices]
//
// The header holds the rule enumeration (T<NAME>Rule: <prefix><rule>, in the
// order of the grammar text), the rule names, and per rule a struct
// <NAME>Grammar::<rule> with its shape and a named constant for every alternative of every
// choice point of the rule: the label written in the grammar ("label:" at the
// start of the alternative) or a name made from the alternative's first item
// (kSELECT, kStar, kIdentifier, kAliasExpression ... ; kEmpty for ε).
//
// The choices file is the builders' side of the contract: one line per rule,
// "rule: shape", the choice points of the rule as its builders read them
// ("( kA | kB [ ] )" for a choice, "[ ]" an option, "{ }" a repetition, in
// text order). When the grammar's shape of a rule differs from its line, the
// generator fails naming the rule, so an edit of the grammar that shifts the
// decisions a builder reads cannot build: update the builders, then the line
// (or run with --update-choices, which rewrites the file).
//
// A malformed grammar (unbalanced brackets, an unterminated symbol, class or
// rule name, a rule without "=" or defined twice, a repetition or option of
// nothing, two alternatives of one choice point with one name) fails with a
// message naming the rule and line. Nothing here knows the dialect's tokens:
// the grammar's load at run time checks those.

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct TError
{
    std::string Message;
};

enum class TLex { Word, Backtick, Class, Symbol, LParen, RParen, LBracket, RBracket, LBrace, RBrace, Bar, Eps,
                  Pred, Tilde, Lt, Gt, Label, End };

struct TItem
{
    TLex Type = TLex::End;
    std::string Text;
};

// A parsed construct: only what shapes the decisions is kept.
struct TNode
{
    enum TType { Leaf, Sequence, Choice, Option, Repeat } Type = Sequence;
    std::string FirstName;     // Leaf: its name for naming an alternative
    std::string Label;         // Sequence that is an alternative: its label
    std::vector<TNode> Children;
    int Line = 0;
};

bool IsWordChar(unsigned char c)
{
    return std::isalnum(c) || c == '_' || c == '-' || c == '$' || c == '#';
}

std::string Trim(const std::string &s)
{
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1])))
        --b;
    return s.substr(a, b - a);
}

std::string Identifier(const std::string &s)
{
    std::string out;
    for (unsigned char c : s)
        out += std::isalnum(c) ? static_cast<char>(c) : '_';
    return out;
}

std::string SymbolName(const std::string &s)
{
    static const std::map<char, const char *> names = {
        {'(', "LParen"}, {')', "RParen"}, {'[', "LBracket"}, {']', "RBracket"}, {'{', "LBrace"},
        {'}', "RBrace"}, {'*', "Star"},   {',', "Comma"},    {'.', "Dot"},      {'=', "Equal"},
        {'<', "Less"},   {'>', "Greater"}, {'!', "Bang"},    {'+', "Plus"},     {'-', "Minus"},
        {'|', "Bar"},    {'/', "Slash"},  {'%', "Percent"},  {'~', "Tilde"},    {';', "Semicolon"},
        {'?', "Question"}, {':', "Colon"}, {'@', "At"},      {'&', "Amp"},      {'^', "Caret"},
        {'"', "Quote"},  {'\'', "Apostrophe"}, {'#', "Hash"}, {'$', "Dollar"}};
    std::string out;
    for (char c : s) {
        auto it = names.find(c);
        if (it != names.end())
            out += it->second;
        else if (std::isalnum(static_cast<unsigned char>(c)))
            out += c;
        else
            out += '_';
    }
    return out;
}

// "bracketed identifier" -> "BracketedIdentifier".
std::string ClassName(const std::string &s)
{
    std::string out;
    bool upper = true;
    for (unsigned char c : s) {
        if (!std::isalnum(c)) {
            upper = true;
            continue;
        }
        out += upper ? static_cast<char>(std::toupper(c)) : static_cast<char>(c);
        upper = false;
    }
    return out;
}

class TGrammarReader
{
public:
    struct TRule
    {
        std::string Name;
        int Line = 0;
        TNode Body;
    };

    explicit TGrammarReader(std::string AFile) : fFile(std::move(AFile)) {}

    std::vector<TRule> Read(const std::string &AText);

private:
    [[noreturn]] void Fail(const std::string &AMessage) const
    {
        std::ostringstream s;
        s << fFile << ":" << fLine << ": error: ";
        if (!fRule.empty())
            s << "rule '" << fRule << "': ";
        s << AMessage;
        throw TError{s.str()};
    }

    void Lex(const std::string &ABody);
    const TItem &Peek() const { return fItems[fPos]; }
    TItem Next() { return fItems[fPos++]; }
    TNode Alternatives(TLex AClose);
    TNode Sequence(TLex AClose);
    void ExitGuards();

    std::string fFile;
    std::string fRule;
    int fLine = 0;
    std::vector<TItem> fItems;
    size_t fPos = 0;
};

void TGrammarReader::Lex(const std::string &ABody)
{
    fItems.clear();
    fPos = 0;
    const size_t n = ABody.size();
    size_t i = 0;
    auto closing = [&](char AClose, const char *AWhat) {
        const size_t start = i + 1;
        const size_t end = ABody.find(AClose, start);
        if (end == std::string::npos)
            Fail(std::string("unterminated ") + AWhat);
        i = end + 1;
        return ABody.substr(start, end - start);
    };
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(ABody[i]);
        if (std::isspace(c)) {
            ++i;
            continue;
        }
        TItem item;
        switch (c) {
        case '(': item.Type = TLex::LParen; ++i; break;
        case ')': item.Type = TLex::RParen; ++i; break;
        case '[': item.Type = TLex::LBracket; ++i; break;
        case ']': item.Type = TLex::RBracket; ++i; break;
        case '{': item.Type = TLex::LBrace; ++i; break;
        case '}': item.Type = TLex::RBrace; ++i; break;
        case '|': item.Type = TLex::Bar; ++i; break;
        case '~': item.Type = TLex::Tilde; ++i; break;
        case '<': item.Type = TLex::Lt; ++i; break;
        case '>': item.Type = TLex::Gt; ++i; break;
        case 0xCE:
            if (i + 1 < n && static_cast<unsigned char>(ABody[i + 1]) == 0xB5) {
                item.Type = TLex::Eps;
                i += 2;
                break;
            }
            Fail("unexpected character");
        case '"':
            item.Type = TLex::Symbol;
            if (i + 2 < n && ABody[i + 1] == '"' && ABody[i + 2] == '"') {
                item.Text = "\"";
                i += 3;
                break;
            }
            item.Text = closing('"', "symbol");
            if (item.Text.empty())
                Fail("empty symbol");
            break;
        case '`':
            item.Type = TLex::Backtick;
            item.Text = closing('`', "rule name");
            break;
        case '*':
            item.Type = TLex::Class;
            item.Text = Trim(closing('*', "token class"));
            break;
        case '?': {
            size_t j = i + 1;
            while (j < n && IsWordChar(static_cast<unsigned char>(ABody[j])))
                ++j;
            if (j == i + 1)
                Fail("a predicate name must follow \"?\"");
            item.Type = TLex::Pred;
            item.Text = ABody.substr(i + 1, j - i - 1);
            i = j;
            break;
        }
        default: {
            if (!IsWordChar(c))
                Fail(std::string("unexpected character '") + static_cast<char>(c) + "'");
            size_t j = i;
            while (j < n && IsWordChar(static_cast<unsigned char>(ABody[j])))
                ++j;
            item.Type = TLex::Word;
            item.Text = ABody.substr(i, j - i);
            i = j;
            if (i < n && ABody[i] == ':') {
                item.Type = TLex::Label;
                ++i;
            }
            break;
        }
        }
        fItems.push_back(item);
    }
    fItems.push_back(TItem{});
}

void TGrammarReader::ExitGuards()
{
    while (Peek().Type == TLex::Tilde) {
        Next();
        if (Peek().Type == TLex::Pred) {
            Next();
        } else if (Peek().Type == TLex::Lt) {
            Next();
            while (Peek().Type != TLex::Gt) {
                if (Peek().Type == TLex::End)
                    Fail("unterminated exit set");
                Next();
            }
            Next();
        } else {
            Fail("\"~\" must be followed by a predicate or a token list in < >");
        }
    }
}

TNode TGrammarReader::Sequence(TLex AClose)
{
    TNode seq;
    seq.Type = TNode::Sequence;
    seq.Line = fLine;
    if (Peek().Type == TLex::Label)
        seq.Label = Next().Text;
    for (;;) {
        const TItem &item = Peek();
        if (item.Type == TLex::Bar || item.Type == AClose)
            return seq;
        switch (item.Type) {
        case TLex::End:
        case TLex::RParen:
        case TLex::RBracket:
        case TLex::RBrace:
            Fail("unbalanced brackets");
        case TLex::Tilde:
        case TLex::Lt:
        case TLex::Gt:
            Fail("misplaced \"~\", \"<\" or \">\"");
        case TLex::Label:
            Fail("label '" + item.Text + ":' is not at the start of an alternative");
        case TLex::Eps:
        case TLex::Pred:
            Next();
            break;
        case TLex::LParen: {
            Next();
            TNode group = Alternatives(TLex::RParen);
            Next();
            if (group.Type == TNode::Sequence) {
                // One alternative: only grouping.
                if (!group.Label.empty())
                    Fail("label '" + group.Label + ":' on a group with one alternative");
                for (auto &c : group.Children)
                    seq.Children.push_back(std::move(c));
            } else {
                seq.Children.push_back(std::move(group));
            }
            break;
        }
        case TLex::LBracket:
        case TLex::LBrace: {
            const bool option = item.Type == TLex::LBracket;
            Next();
            TNode body = Alternatives(option ? TLex::RBracket : TLex::RBrace);
            Next();
            if (body.Type == TNode::Sequence && body.Children.empty())
                Fail(option ? "an option of nothing" : "a repetition of nothing");
            TNode node;
            node.Type = option ? TNode::Option : TNode::Repeat;
            node.Line = fLine;
            node.Children.push_back(std::move(body));
            ExitGuards();
            seq.Children.push_back(std::move(node));
            break;
        }
        default: {
            const TItem leaf = Next();
            TNode node;
            node.Type = TNode::Leaf;
            node.Line = fLine;
            switch (leaf.Type) {
            case TLex::Symbol: node.FirstName = SymbolName(leaf.Text); break;
            case TLex::Class: node.FirstName = ClassName(leaf.Text); break;
            default: node.FirstName = Identifier(leaf.Text); break;
            }
            seq.Children.push_back(std::move(node));
            break;
        }
        }
    }
}

TNode TGrammarReader::Alternatives(TLex AClose)
{
    std::vector<TNode> alts;
    alts.push_back(Sequence(AClose));
    while (Peek().Type == TLex::Bar) {
        Next();
        alts.push_back(Sequence(AClose));
    }
    if (Peek().Type != AClose)
        Fail("unbalanced brackets");
    if (alts.size() == 1)
        return std::move(alts.front());
    TNode choice;
    choice.Type = TNode::Choice;
    choice.Line = fLine;
    choice.Children = std::move(alts);
    return choice;
}

std::vector<TGrammarReader::TRule> TGrammarReader::Read(const std::string &AText)
{
    struct TLine
    {
        int Line;
        std::string Text;
    };
    std::vector<TLine> lines;
    std::istringstream in(AText);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        const std::string trimmed = Trim(raw);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        if (!lines.empty() && std::isspace(static_cast<unsigned char>(raw[0]))) {
            lines.back().Text += ' ' + trimmed;
            continue;
        }
        lines.push_back(TLine{number, trimmed});
    }
    std::vector<TRule> rules;
    std::set<std::string> names;
    for (const TLine &l : lines) {
        fLine = l.Line;
        fRule.clear();
        std::string text = l.Text;
        if (text.rfind("@set", 0) == 0)
            continue; // token sets make no decisions
        if (text[0] == '-')
            text = Trim(text.substr(1));
        const size_t eq = text.find('=');
        if (eq == std::string::npos)
            Fail("\"=\" expected after the rule name");
        std::string name = Trim(text.substr(0, eq));
        if (name.size() > 1 && name.front() == '`' && name.back() == '`')
            name = name.substr(1, name.size() - 2);
        if (name.empty())
            Fail("rule without a name");
        for (unsigned char c : name)
            if (!IsWordChar(c) || c == '-' || c == '$' || c == '#')
                Fail("rule name '" + name + "' is no identifier");
        fRule = name;
        if (!names.insert(name).second)
            Fail("rule defined twice");
        Lex(text.substr(eq + 1));
        TRule rule;
        rule.Name = name;
        rule.Line = l.Line;
        rule.Body = Alternatives(TLex::End);
        if (rule.Body.Type == TNode::Sequence && rule.Body.Children.empty())
            Fail("empty rule");
        rules.push_back(std::move(rule));
    }
    if (rules.empty())
        throw TError{fFile + ": error: the grammar has no rules"};
    return rules;
}

// --- Names and shapes -------------------------------------------------------------

struct TRuleInfo
{
    std::string Name;
    int Line = 0;
    std::string Shape;
    // constant name -> (value, comment)
    std::vector<std::pair<std::string, int>> Constants;
};

class TNamer
{
public:
    TNamer(const std::string &AFile, const TGrammarReader::TRule &ARule) : fFile(AFile), fRule(ARule) {}

    TRuleInfo Run()
    {
        TRuleInfo info;
        info.Name = fRule.Name;
        info.Line = fRule.Line;
        std::string shape;
        Walk(fRule.Body, shape);
        info.Shape = Trim(shape);
        info.Constants = fConstants;
        return info;
    }

private:
    [[noreturn]] void Fail(int ALine, const std::string &AMessage) const
    {
        throw TError{fFile + ":" + std::to_string(ALine) + ": error: rule '" + fRule.Name + "': " + AMessage};
    }

    std::string AltName(const TNode &AAlt) const
    {
        if (!AAlt.Label.empty())
            return Constant(Identifier(AAlt.Label));
        if (AAlt.Type == TNode::Sequence && AAlt.Children.empty())
            return "kEmpty";
        const TNode &first = AAlt.Type == TNode::Sequence ? AAlt.Children.front() : AAlt;
        if (first.Type != TNode::Leaf)
            return {};
        return Constant(first.FirstName);
    }

    static std::string Constant(std::string AName)
    {
        AName[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(AName[0])));
        return "k" + AName;
    }

    void Walk(const TNode &ANode, std::string &AShape)
    {
        switch (ANode.Type) {
        case TNode::Leaf:
            break;
        case TNode::Sequence:
            for (const TNode &c : ANode.Children)
                Walk(c, AShape);
            break;
        case TNode::Option:
        case TNode::Repeat: {
            const bool option = ANode.Type == TNode::Option;
            AShape += option ? " [" : " {";
            Walk(ANode.Children[0], AShape);
            AShape += option ? " ]" : " }";
            break;
        }
        case TNode::Choice: {
            std::set<std::string> local;
            AShape += " (";
            for (size_t i = 0; i < ANode.Children.size(); ++i) {
                const TNode &alt = ANode.Children[i];
                const std::string name = AltName(alt);
                if (name.empty())
                    Fail(alt.Line, "alternative " + std::to_string(i) +
                                       " of a choice begins with a group, an option or a repetition: give it a "
                                       "label (\"name: ...\")");
                if (!local.insert(name).second)
                    Fail(alt.Line, "two alternatives of one choice are both named " + name +
                                       ": give one of them a label (\"name: ...\")");
                Define(alt.Line, name, static_cast<int>(i));
                AShape += i ? " | " : " ";
                AShape += name;
                Walk(alt, AShape);
            }
            AShape += " )";
            break;
        }
        }
    }

    void Define(int ALine, const std::string &AName, int AValue)
    {
        for (const auto &c : fConstants) {
            if (c.first != AName)
                continue;
            if (c.second != AValue)
                Fail(ALine, AName + " names alternative " + std::to_string(c.second) + " of one choice and " +
                                std::to_string(AValue) + " of another: give one of them a label (\"name: ...\")");
            return;
        }
        fConstants.emplace_back(AName, AValue);
    }

    const std::string &fFile;
    const TGrammarReader::TRule &fRule;
    std::vector<std::pair<std::string, int>> fConstants;
};

std::string ReadFile(const std::string &APath, bool AMustExist)
{
    std::ifstream in(APath, std::ios::binary);
    if (!in) {
        if (AMustExist)
            throw TError{APath + ": error: cannot read the file"};
        return {};
    }
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteIfChanged(const std::string &APath, const std::string &AText)
{
    if (ReadFile(APath, false) == AText)
        return;
    std::ofstream out(APath, std::ios::binary | std::ios::trunc);
    if (!out)
        throw TError{APath + ": error: cannot write the file"};
    out << AText;
    if (!out.flush())
        throw TError{APath + ": error: cannot write the file"};
}

std::string BaseName(const std::string &APath)
{
    const size_t slash = APath.find_last_of("/\\");
    return slash == std::string::npos ? APath : APath.substr(slash + 1);
}

std::string ChoicesText(const std::string &AName, const std::vector<TRuleInfo> &AInfos)
{
    std::string s = "# Choice points of the " + AName +
                    " grammar as its rule builders read them, one rule a line.\n"
                    "# vxqb_grammargen fails the build when the grammar's choices of a rule differ\n"
                    "# from its line here: update the rule's builders first, then this line (or\n"
                    "# run the generator with --update-choices).\n";
    for (const TRuleInfo &info : AInfos)
        s += info.Name + ":" + (info.Shape.empty() ? "" : " " + info.Shape) + "\n";
    return s;
}

void CheckChoices(const std::string &AGrammarFile, const std::string &AChoicesFile,
                  const std::vector<TRuleInfo> &AInfos)
{
    const std::string text = ReadFile(AChoicesFile, true);
    std::map<std::string, std::string> expected;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string t = Trim(line);
        if (t.empty() || t[0] == '#')
            continue;
        const size_t colon = t.find(':');
        if (colon == std::string::npos)
            throw TError{AChoicesFile + ":" + std::to_string(number) + ": error: \"rule: shape\" expected"};
        expected[Trim(t.substr(0, colon))] = Trim(t.substr(colon + 1));
    }
    std::set<std::string> seen;
    for (const TRuleInfo &info : AInfos) {
        seen.insert(info.Name);
        auto it = expected.find(info.Name);
        const std::string where = AGrammarFile + ":" + std::to_string(info.Line) + ": error: rule '" + info.Name + "': ";
        if (it == expected.end())
            throw TError{where + "the rule is new: write its builder, then add its line to " +
                         BaseName(AChoicesFile) + ": " + info.Name + ": " + info.Shape};
        if (it->second != info.Shape)
            throw TError{where + "its choices changed and its builders still read the old ones.\n  grammar:  " +
                         info.Shape + "\n  builders: " + it->second + "\nUpdate the builders of " + info.Name +
                         ", then its line in " + BaseName(AChoicesFile) + "."};
    }
    for (const auto &e : expected)
        if (!seen.count(e.first))
            throw TError{AChoicesFile + ": error: rule '" + e.first +
                         "' is no longer in the grammar: remove its builder and its line"};
}

std::string HeaderText(const std::string &AName, const std::string &APrefix, const std::string &AGrammarFile,
                       const std::vector<TRuleInfo> &AInfos)
{
    std::ostringstream h;
    h << "// Generated by vxqb_grammargen from " << BaseName(AGrammarFile) << "; do not edit.\n"
      << "#pragma once\n\n"
      << "// Rules of the " << AName << " grammar, in the order of the grammar text.\n"
      << "enum T" << AName << "Rule : int {\n";
    for (const TRuleInfo &info : AInfos)
        h << "    " << APrefix << info.Name << ",\n";
    h << "    " << APrefix << "RuleCount\n};\n\n"
      << "// The rules as an X-macro list: X(rule) per rule, in the same order.\n"
      << "#define " << AName << "_GRAMMAR_RULES(X)";
    for (const TRuleInfo &info : AInfos)
        h << " \\\n    X(" << info.Name << ")";
    h << "\n\n"
      << "namespace " << AName << "Grammar {\n\n"
      << "inline constexpr const char *RuleNames[] = {\n";
    for (const TRuleInfo &info : AInfos)
        h << "    \"" << info.Name << "\",\n";
    h << "};\n\n"
      << "// The alternatives of each rule's choice points, by name: the decision a\n"
      << "// builder reads is compared with these. Shape is the rule's line of the\n"
      << "// choices file, so a builder shared by several grammars can check that it\n"
      << "// reads the same choice points in each.\n";
    for (const TRuleInfo &info : AInfos) {
        h << "struct " << info.Name << " {\n"
          << "    static constexpr const char *Shape = \"" << info.Shape << "\";\n";
        for (const auto &c : info.Constants)
            h << "    static constexpr int " << c.first << " = " << c.second << ";\n";
        h << "};\n";
    }
    h << "\n// Every rule's alternatives as members of one type, for builders written\n"
      << "// once for several grammars (template <class G> ... G::selectItem::kStar).\n"
      << "struct Choices {\n";
    for (const TRuleInfo &info : AInfos)
        h << "    using " << info.Name << " = " << AName << "Grammar::" << info.Name << ";\n";
    h << "};\n"
      << "\n} // namespace " << AName << "Grammar\n";
    return h.str();
}

int Usage()
{
    std::cerr << "usage: vxqb_grammargen --name NAME --rule-prefix PREFIX --grammar FILE --choices FILE "
                 "--output FILE [--update-choices]\n";
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    std::string name, prefix, grammar, choices, output;
    bool update = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&](std::string &AOut) {
            if (i + 1 >= argc)
                return false;
            AOut = argv[++i];
            return true;
        };
        bool ok = true;
        if (a == "--name")
            ok = value(name);
        else if (a == "--rule-prefix")
            ok = value(prefix);
        else if (a == "--grammar")
            ok = value(grammar);
        else if (a == "--choices")
            ok = value(choices);
        else if (a == "--output")
            ok = value(output);
        else if (a == "--update-choices")
            update = true;
        else
            ok = false;
        if (!ok)
            return Usage();
    }
    if (name.empty() || grammar.empty() || choices.empty() || (output.empty() && !update))
        return Usage();
    try {
        TGrammarReader reader(grammar);
        const auto rules = reader.Read(ReadFile(grammar, true));
        std::vector<TRuleInfo> infos;
        for (const auto &rule : rules)
            infos.push_back(TNamer(grammar, rule).Run());
        if (update)
            WriteIfChanged(choices, ChoicesText(name, infos));
        else
            CheckChoices(grammar, choices, infos);
        if (!output.empty())
            WriteIfChanged(output, HeaderText(name, prefix, grammar, infos));
    } catch (const TError &e) {
        std::cerr << e.Message << "\n";
        return 1;
    }
    return 0;
}
