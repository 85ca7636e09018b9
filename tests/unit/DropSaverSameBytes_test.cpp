// The text and HTML steps write the same files, under the same names, as the reference
// implementation recorded in kExpected: generated drops (line ends of every kind, broken UTF-8,
// titles and pictures in every spelling, header offsets right and wrong), under UTF-8 and GBK.
//
// A regression guard, not a statement of the rules: the hashes were taken from the steps as they
// were before they were rewritten to work in one pass, and they are trusted because that code
// passed the independent checks of what the files must hold, written out by hand in
// DropSaver_test (text, names, line breaks) and HtmlClipDocument_test (document, title, offsets,
// broken UTF-8). When a change to those rules is meant, change those tests first, make them
// pass, then re-record here: have the loop below print o.hash for every case under each code
// page (e.g. std::printf("0x%016llxull,\n", ...)), run DropSaverSameBytes_test once, paste the
// two lists over kExpectedUtf8 and kExpectedGbk, and take the printing out again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/saving/DropSaver.h"
#include "platform/winapi/CodePage.h"
#include "platform/winapi/Clipboard.h"
#include "support/FakeDataObject.h"
#include "support/MessageBoxRecorder.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

// Whole and half tags stand side by side, so that neighbours can join into a tag ("<title" then
// ">") or a line break ("\r" then "\n"). Pieces are picked by index modulo the length of the list,
// so adding, removing or moving one changes nearly all cases and calls for new hashes.
const std::vector<std::string> kHtmlPieces = {
    "<title>", "</title>", "<TITLE lang=\"zh\">", "</TiTlE>", "<title", "</title", "<img src=\"pics/photo.jpg\">",
    "<IMG alt='x' SRC = 'a/b/c.gif'>", " src=\"", " src = '", "'", "\"", "/", "<p>", "</p>", ">", "<", "word ",
    "\xE4\xB8\xAD\xE6\x96\x87", "\xFF", "\xC3", "\xE4\xB8", "\xED\xA0\x80", "\xF0\x9F\x98\x80", "\xC3\xA9", "\r", "\n",
    "\r\n", "\r\r\n", " ", "\t", "=", "img", "src", "Page name", "<!--StartFragment-->", "<b>", "</b>"};
// One piece holds the characters that can't stand in a file name as they are, so when it falls
// into the first line it tests the naming as well as the contents. The order matters here as it
// does for kHtmlPieces.
const std::vector<std::string> kTextPieces = {"line", " ", "\xE4\xB8\xAD\xE6\x96\x87", "\r", "\n", "\r\n", "\r\r\n", "\xFF",
                                              "a/b:c*?\"<>|", ".", "\t", "x", "\xC3\xA9", "\xE4\xB8"};

// The source of every random choice in the cases. The standard fixes the sequence std::mt19937
// gives for a seed, so the same cases arise on every platform and can be compared with recorded
// hashes.
class Generator {
public:
    explicit Generator(std::uint32_t seed) : random_(seed) {}
    // Gives 0 to n - 1; n must be above 0. The plain remainder is part of what makes the cases
    // repeatable: std::uniform_int_distribution may give different numbers in different standard
    // libraries.
    std::uint32_t Below(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }
    // Takes one draw for each piece, so the count also decides where the generator stands for
    // whatever is drawn next. A count of 0 gives an empty string and draws nothing.
    std::string Pieces(const std::vector<std::string>& pieces, std::uint32_t count)
    {
        std::string s;
        for (std::uint32_t i = 0; i < count; ++i)
            s += pieces[Below(static_cast<std::uint32_t>(pieces.size()))];
        return s;
    }

private:
    std::mt19937 random_;
};

// Each offset is padded to ten digits, so the length depends on the version text alone: 105 bytes
// for "1.0", 106 for "1.01". HtmlCase relies on this when it measures a header of zeros before it
// knows the offsets.
std::string Header(const std::string& version, long long a, long long b, long long c, long long d)
{
    char buffer[200];
    std::snprintf(buffer, sizeof buffer, "Version:%s\r\nStartHTML:%010lld\r\nEndHTML:%010lld\r\nStartFragment:%010lld\r\nEndFragment:%010lld\r\n",
                  version.c_str(), a, b, c, d);
    return buffer;
}

// "HTML Format" data: a document with the fragment somewhere inside, offsets mostly right.
std::string HtmlCase(Generator& g, std::uint32_t pieces)
{
    // The order of the draws from here on is part of the recorded cases; swapping two of these
    // lines would change every case that follows. With pieces at 40, the part before the fragment
    // and the fragment get 0 to 20 pieces each, the part after it 0 to 3.
    const std::string before = g.Pieces(kHtmlPieces, g.Below(pieces / 2 + 1));
    const std::string fragment = g.Pieces(kHtmlPieces, g.Below(pieces / 2 + 1));
    const std::string after = g.Pieces(kHtmlPieces, g.Below(4));
    const std::uint32_t v = g.Below(10);
    // Seven cases in ten get "1.0"; "0.9", the spelling with spaces and "1.01" get one in ten
    // each.
    const std::string version = v < 7 ? "1.0" : v == 7 ? "0.9" : v == 8 ? " 1.0 " : "1.01";
    const long long start = static_cast<long long>(Header(version, 0, 0, 0, 0).size());
    // In the order Header takes them: document start and end, fragment start and end, all counted
    // from the first byte of the header. With version "1.0" and parts of 30, 50 and 10 bytes they
    // are 105, 195, 135 and 185.
    long long offsets[4] = {start, start + static_cast<long long>(before.size() + fragment.size() + after.size()),
                            start + static_cast<long long>(before.size()), start + static_cast<long long>(before.size() + fragment.size())};
    // One case in four has one offset moved by -20 to +19 bytes, so it may point into the header,
    // past the end or into the middle of a character. The amount is drawn before the index, as
    // C++17 evaluates the right side of += first; splitting the statement the other way round
    // would change the cases.
    if (g.Below(4) == 0)
        offsets[g.Below(4)] += static_cast<long long>(g.Below(40)) - 20;
    std::string data = Header(version, offsets[0], offsets[1], offsets[2], offsets[3]) + before + fragment + after;
    // About one case in twelve gets a NUL byte. The draw counts back from the end and stays below
    // the length of the document, so the NUL lands behind the document's first byte or later, not
    // in the header, and the offsets are left as they were.
    if (g.Below(12) == 0)
        data.insert(data.size() - g.Below(static_cast<std::uint32_t>(data.size() - start)), 1, '\0');
    return data;
}

// One drop that offers a single format. The flag picks both the clipboard format and the type of
// the target, and data is handed over byte for byte, NULs included.
struct DropCase {
    bool html;
    std::string data;
};

std::vector<DropCase> Cases()
{
    // One generator runs through all the cases, so each depends on the draws of those before it.
    // Changing the seed, a count or the order calls for new hashes; a case added at the very end
    // leaves the earlier ones as they are.
    Generator g(20261216);
    std::vector<DropCase> cases;
    for (int i = 0; i < 120; ++i)
        cases.push_back({true, HtmlCase(g, 40)});
    // 0 to 29 pieces, so a text may be empty; SaveDrop throws for that, and Drop records it as
    // "not saved".
    for (int i = 0; i < 60; ++i)
        cases.push_back({false, g.Pieces(kTextPieces, g.Below(30))});
    // Big enough that any buffering of the output crosses its own boundaries many times.
    cases.push_back({true, HtmlCase(g, 400000)});
    // With the 120 HTML cases, the 60 texts and the big HTML case this makes 182, the length each
    // list of hashes must have.
    cases.push_back({false, g.Pieces(kTextPieces, 600000)});
    return cases;
}

// FNV-1a over what a drop left: whether it saved, and each file's name and bytes.
std::uint64_t Fnv(std::uint64_t hash, std::string_view bytes)
{
    // Read as unsigned char: a plain char of 0x80 or more may be negative, and widening it to 64
    // bits would flip the upper bits of the hash as well. As the hash comes in and goes out, calls
    // can be chained over several strings.
    for (unsigned char c : bytes) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

struct Outcome {
    // The 64-bit offset basis of FNV-1a, the value a hash starts from before any byte is added.
    std::uint64_t hash = 14695981039346656037ull;
    std::string summary;  // for a failure message
};

Outcome Drop(const DropCase& c, const fs::path& folder)
{
    // Files left by the case before would take names, and a text that should become "x.txt" would
    // be saved as "x(1).txt" and change the hash. Everything in the folder is deleted, so it must
    // be one made for the test.
    fs::remove_all(folder);
    fs::create_directories(folder);
    FakeDataObject data;
    const auto cfHtml = static_cast<CLIPFORMAT>(RegisterClipboardFormatA("HTML Format"));
    data.Add(c.html ? cfHtml : static_cast<CLIPFORMAT>(CF_TEXT), c.data);
    const TMDropTypes types{c.html ? dtHTML : dtText};
    TMOleDragDrop modd(nullptr);
    // Alive while SaveDrop runs, because a broken HTML header makes that step show a message box.
    // What the box says is not part of the hash.
    MessageBoxRecorder boxes;
    bool saved = false;
    // An exception counts as a drop not saved, not as a failed test: some cases are meant to be
    // refused. Files written before the exception stay in the folder and are hashed below.
    try {
        // HTML goes to a target of type 1 and text to one of type 0; with the types swapped
        // neither would be saved.
        saved = SaveDrop(&data, types, modd, TargetItem{"t", folder.string(), c.html ? 1 : 0, ""});
    } catch (const std::exception&) {
        saved = false;
    }
    Outcome o;
    o.hash = Fnv(o.hash, saved ? "saved" : "not saved");
    o.summary = saved ? "saved" : "not saved";
    // directory_iterator promises no order, and the hash depends on it, so the result is
    // repeatable only while a drop leaves no more than one file. That is why a case offers one
    // format.
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        const std::string bytes = ReadFileBytes(entry.path());
        // A file name can't hold a NUL, so the one added here marks where the name ends. Without
        // it, a file "ab" holding "c" and a file "a" holding "bc" would hash alike.
        o.hash = Fnv(Fnv(o.hash, name + '\0'), bytes);
        o.summary += " [" + name + ": " + std::to_string(bytes.size()) + " bytes]";
    }
    return o;
}

// Recorded from the implementation before the steps were made single-pass, case by case;
// recorded again when names lost their control characters and white space at either end.
const std::uint64_t kExpectedUtf8[] = {
    0xc02299d9b868bda4ull, 0x8a1c2919594e8443ull, 0x65c1ab517ed6a57eull, 0x13c78471cd0fc852ull,
    0x99200e767546c3aeull, 0x68b031d7772963deull, 0xb02243cd41145119ull, 0x97bcf0fcc3928d42ull,
    0x9b8b1119134eb9ceull, 0x3685baa68332f305ull, 0x5f68685d3f79231bull, 0x2e942119a66155b3ull,
    0x26e02fd10926f8b3ull, 0x87d31ff504438d24ull, 0x1df03686542aa3d3ull, 0x55523d1097c2619cull,
    0x7a80a537fb512fd9ull, 0x8bf5a06c85903ec2ull, 0x04da845500950386ull, 0xf20082d0a6b26da9ull,
    0x6189c397eafba561ull, 0xb2808d166afb5ecfull, 0x7571b791aeba6828ull, 0x1a577b3233aecfcfull,
    0xd28bcb330f2a3427ull, 0xd1d7c50cf005c90full, 0x3fba44dcb255682dull, 0x541ef0f92eb40a77ull,
    0x197d4ddaf5a42df5ull, 0x2da4ec3991ca1db5ull, 0x7175484bdff46925ull, 0x958111493a577b16ull,
    0x5c5f3d85ea08f756ull, 0xe50521a497a2f5f9ull, 0xf23d14b3ad26d225ull, 0x064469abc51144bbull,
    0xc8481d78ab6b84f0ull, 0x2b66bb25315daa9dull, 0x73b1db81eb1e0460ull, 0xf6bc81cbc843f9f5ull,
    0x217a9b5f921349e7ull, 0xf1047f787520a7d7ull, 0x0e3711ae0fdbe00bull, 0x7b62952d704de295ull,
    0x9be10e55abb7afa7ull, 0x9604ce13f4ccbcd2ull, 0x7c5c334e16fa2654ull, 0x99ca0693df203bf7ull,
    0x186824def92b74d9ull, 0x332026e4c4873137ull, 0x76cd119aed1edbc6ull, 0xb2a104c88b47f424ull,
    0xacd609939839a4d4ull, 0xcdc33e5200531597ull, 0x6470cc1416b5fa15ull, 0xbb37ae7845989a83ull,
    0x515920c6ffc87c9aull, 0xd826dc0b032fa4eaull, 0xa74851c6e255bbdeull, 0xf1afae1cdb25da1aull,
    0xabe9844539fdc609ull, 0x87ef5b8da93441aeull, 0x1e253ebf9b9dbc9cull, 0xd6db5c3b85f43c2dull,
    0x72b68df8a237b0d1ull, 0x7891c04a5122246eull, 0x5bfb56f5159d4211ull, 0x5e2e91a381370f2aull,
    0xb9f4fc1d4f78e5deull, 0x37035ba429228431ull, 0x9500fa4b15447188ull, 0x11b116f2f03df7e8ull,
    0x9a06a4d6cc83d85cull, 0x5d16a241ba1a1736ull, 0xf5cc74238ae9ba32ull, 0x1b52673db4cf8f3full,
    0x1c4a6213e52a33c7ull, 0x5e91076105124ad8ull, 0x148293420d410e61ull, 0x0726a7f198875b26ull,
    0xf9d581564783a95aull, 0x9834488b940034e5ull, 0xf67c5f7c3631ffd2ull, 0x9d141628cccee2c7ull,
    0x9e9e0e6caeab949cull, 0x15d6ec9643f11692ull, 0x6d33cb26016e40b1ull, 0x3119a3e4a39aa517ull,
    0xce46f6a0033c9d9aull, 0x348a4f810a918faaull, 0x1c2b52c3eafc2cb0ull, 0x3e0d43b7070c3611ull,
    0x4255eb7e94a535acull, 0xec05da64cfa34472ull, 0x3c50704c72ae443full, 0x8fbff48078079e9full,
    0x34a7ccb1bd191d23ull, 0x25542354ffd9af1dull, 0xc1d01a2dd13492b4ull, 0x69942e512943278eull,
    0x881f5df9a231f199ull, 0xd9d536429bf8a6a4ull, 0x70d8c4d7db165b24ull, 0xf486b554174fa590ull,
    0x941e8d2c0af54eb0ull, 0x07f0b1bff05df4e3ull, 0x486c5603216ca6b8ull, 0xd700ed8e59f0a425ull,
    0xc7f3bce8ea07a6f1ull, 0xbe79a380500e74dcull, 0x2d8a4a0b6be04debull, 0x423e3df346fed5b3ull,
    0x0e4cd193f20a567aull, 0xd3b07b5c4c4c21e0ull, 0xfbeaf47398d71b3dull, 0x1aaec95658bf7d36ull,
    0xb5250ee6927435f7ull, 0x3ef020ed763f01f4ull, 0xaa5db5a35d78a357ull, 0x5b1f650ee41342caull,
    0x01b99321249c4d30ull, 0xbaac02aa228a380aull, 0x347f40a29abdaf70ull, 0xc858a3f8738dbd92ull,
    0x92a0cea59c506634ull, 0x4c4fece2d19d3e8eull, 0x26b175aa85c5c8f0ull, 0xaf083ffd5ccd7641ull,
    0x7db678ed1be6b161ull, 0x99cfb176399ff9d0ull, 0xc49d00e58fd73071ull, 0xe42c59216d2ff032ull,
    0x764f857a18bb3671ull, 0x81b7703415234cebull, 0x7cb06078b0271271ull, 0xb09894b1ea5579b7ull,
    0x46bec9c5a8e110bbull, 0x0c19c218b79f073eull, 0x41c28ea1003b4d2dull, 0x859f2a1230c40834ull,
    0x8898f8cd92bd67c3ull, 0x5e62638651ab5443ull, 0x0c3a855fce6b0ccfull, 0x126553c389fa02f8ull,
    0x28880a9aab840caeull, 0xb00c56eff12b80ffull, 0x2758395058ef56d4ull, 0x0b4eb552f27edaedull,
    0xd05ec79c43720746ull, 0xec7f602bc903641eull, 0xc7a11ed9ea2c9a07ull, 0xcdb9079a39f19bf3ull,
    0x4ca1ace17a0b34adull, 0x70eb0fb05b7dfa2cull, 0x0b4eb552f27edaedull, 0x558a888f79bedb2eull,
    0xf908a9188763d3f6ull, 0x895c204fea9d6483ull, 0xd0512a92322f2b3eull, 0x720bb7b23d9b60a1ull,
    0xa1c4ab32a5c3e6e0ull, 0x02b81d4ad0eb955eull, 0xeb34629b264b6f2cull, 0x7128c23b485bbdc1ull,
    0x0b4eb552f27edaedull, 0x4fd0057ff15a0ce2ull, 0x28f927c9f40a2d98ull, 0x779aad3e9807c67bull,
    0xc9e1732a8bf9d331ull, 0x05cb8142b5ace81aull, 0x4b912042f056743dull, 0x968dc332b53baa18ull,
    0xefd3ac7a3ff43283ull, 0xee49ca61338b8335ull, 0x4ecdfc0f824f963cull, 0x81208a4055c59e1bull,
    0x4c91b97037af20c7ull, 0xa304e856ac01e6faull, 0x02330ebb811d37e4ull, 0x16099729e46e1341ull,
    0x261f27551d3f0ec8ull, 0xa6cd0f0777777c52ull,
};
// In the same order as kExpectedUtf8. Where the code page makes no difference to a case, both
// lists hold the same hash, as at index 7 and index 9.
const std::uint64_t kExpectedGbk[] = {
    0x1ab9db8dc48e5f0bull, 0x848458424db5a2aeull, 0x8b94b456d9d52e4bull, 0xe3e11eb8578a32a6ull,
    0xcb4cdeef1741f3e5ull, 0xb2ae441aaca90042ull, 0x4327140bcd908caeull, 0x97bcf0fcc3928d42ull,
    0x6eb45ba650111314ull, 0x3685baa68332f305ull, 0x887ab0cc65f449b7ull, 0xa5adc75e7d2e453eull,
    0x7ebd7f2b70948b79ull, 0xdc0a6ce6d6ed16e1ull, 0x53d3c22be17cd767ull, 0x738e8f3e3bfb7d36ull,
    0x00733a3220805a0aull, 0x771ad1ca97809a82ull, 0xe729b6c31444f2deull, 0x606d0175addc596dull,
    0x51f11a7e82adc421ull, 0x34af5895e3c8a53bull, 0x15a4bfb0562abe14ull, 0x342d46283b8dc65full,
    0xc0a1a4f11e5c01d8ull, 0x54d916005b22406full, 0x2dd2e04d3ed9e2d9ull, 0x996ca2774c4238bbull,
    0x044761dd35647453ull, 0x8e6b694ef3ebf1b3ull, 0x4efaf415122a1ed3ull, 0x859ba0d217c8e686ull,
    0x627c538430bc6609ull, 0x41513d1a45da3af5ull, 0x6d4d708a9dc7737dull, 0xef129194c79881cbull,
    0xecd843e0bb3c518cull, 0x5ca5d9b05a63d4f9ull, 0xa7ab48f6875c100cull, 0x6627690f983146fbull,
    0x81abc120628afef6ull, 0x50b00fac04ead61full, 0x0e3711ae0fdbe00bull, 0xb35fdc4cea440611ull,
    0x7417dd408d83e831ull, 0x0e935a1b341625d2ull, 0x9bc625eb63805311ull, 0xa62f5fa6f4498b10ull,
    0x3a7e74a6e9ff70f9ull, 0x6f3aab02bb041917ull, 0x7b19514a04a41d3dull, 0x50b30e2585309bfdull,
    0x9c8a29e7dc79200full, 0xc43d70217ce00161ull, 0x26df410e85a83c19ull, 0x3c6d32226a42a654ull,
    0xa9188a7dffa278fdull, 0x00633c4857a0c25eull, 0xd0db43ee7632fa0aull, 0xb8da2ddbe5e03666ull,
    0x61b5580ca9c65639ull, 0x8884cad882ae021aull, 0x5f2137755cd7e89bull, 0xd6db5c3b85f43c2dull,
    0xbeb4c7f41bc34e9bull, 0x20523f5ea9486f5cull, 0x5bfb56f5159d4211ull, 0xf61c3b488fd7d776ull,
    0x139b2ec52ea3c19cull, 0xd6e613fab25c0601ull, 0xb4c82abb357e0b6full, 0x4ea92bd936712472ull,
    0x680cd263680cacaeull, 0x42a561c07cb81c7bull, 0x32b53af3c4864cceull, 0x7f99d3c96563d50bull,
    0x554a538a048420d7ull, 0xa2c5f93edae16becull, 0x95d3f19c0c02e9adull, 0x22dae7002943811aull,
    0x6482854e21de44feull, 0x364f146650f40b77ull, 0xee2efc781b641062ull, 0x16ec842b4eac35b5ull,
    0xe423c57eebbf9133ull, 0xd0d3735c198d08deull, 0x82b39755eb2b2792ull, 0xb95278c2ce40503cull,
    0x824aba637485e6b3ull, 0x315a5e26e1b39cceull, 0xc99ecac4e74595faull, 0xe7d88dd43d45c920ull,
    0x75df3e1b1d85a269ull, 0x5c34840bb4eb01c3ull, 0x0f5eced6628aa52bull, 0xde2cc53637cc82e4ull,
    0xac46809c48c4f4abull, 0x9a50abceef44a1fcull, 0x721cbd7d57243470ull, 0xbe400a3bc14465a0ull,
    0x01bc26189be9b665ull, 0x478d54325e027c13ull, 0x3d5e2c90663d9e2dull, 0xf486b554174fa590ull,
    0xc641850bd28b1054ull, 0xe8607a7c42ab3bfaull, 0xe459c47558865e4cull, 0xc17b8af08427211dull,
    0x8bc17441f95696ceull, 0x2ec66fc0c9a59772ull, 0xe9f95e9ac8ad9aa9ull, 0x9017e355274a08eeull,
    0x101c73e1a61666c9ull, 0x1ce40d1aa95e21beull, 0xcd2e9088d35b44f2ull, 0x49521918f1f687e2ull,
    0xf7377d377ea0b63aull, 0x9787a9b4990a2bd6ull, 0xaa5db5a35d78a357ull, 0x03d0931d171b0ee7ull,
    0x201fe4e49a3ec07cull, 0x05b5d7b02080dd46ull, 0xdea0f80aa67ab77cull, 0x4c8d791610ebd8c6ull,
    0x5b5c2ee4cb872fa8ull, 0xa2f3e35f6423aa3cull, 0x4422cd540a640114ull, 0xaf083ffd5ccd7641ull,
    0x79d6727490636d3full, 0x0aab1c929b5192bcull, 0xc49d00e58fd73071ull, 0x42607703b60b2172ull,
    0x2f981931dfad5235ull, 0x1245993a1a25dd77ull, 0xbda4e59b5c45c7a0ull, 0x7191d0a1de281ac0ull,
    0x5afd4fd6f6f46e67ull, 0x4dc0ee5ea2573522ull, 0x41c28ea1003b4d2dull, 0x704a9e516626d9e8ull,
    0x9ec8d06391d086a8ull, 0x1fc080fed8e99fe0ull, 0x5dc750f03cface6bull, 0x8b0fc7a2be2efbdcull,
    0x2c24d6b144d670daull, 0xab7d2a1023e8889aull, 0x2f581fbc28fc17d0ull, 0x0b4eb552f27edaedull,
    0x22a6c21fa0337ab2ull, 0x6ffaee5ead9889caull, 0xa13cd35a5d3a33bbull, 0xfb316f84da1b0d33ull,
    0x654a78f09cfefe29ull, 0x70eb0fb05b7dfa2cull, 0x0b4eb552f27edaedull, 0x43e53e5f6210614cull,
    0xe1dbb01ad9afdf8cull, 0x895c204fea9d6483ull, 0xb9bdb59fd7299affull, 0xb191419bd38376ddull,
    0xc245791c14639c20ull, 0xb6ad09cd31278c08ull, 0x3d47fb0f6ca3d180ull, 0xcd36430304b3c977ull,
    0x0b4eb552f27edaedull, 0x94bb4f8cc82e558full, 0xeb03a21a82d1198cull, 0x84b2404250866f5full,
    0xb503c138cf6f9f15ull, 0x0a3eecfa0f01593eull, 0x74a264d66ad6add9ull, 0x87a368f4d0308c5eull,
    0x251b0df80b41e2dfull, 0xdc2cb7ca666bf893ull, 0x19e2cea873519840ull, 0x186d591561b61907ull,
    0x1d1726bfd3d34873ull, 0xb82842f7e988415eull, 0x7529fe2a4472afacull, 0x80c702640d0d54cbull,
    0x9d9ff55c985fe964ull, 0xbb1d04bc1b89cb35ull,
};

// The pointer carries no length. The test checks the number of cases against kExpectedUtf8 alone,
// so kExpectedGbk has to be kept just as long.
struct CodePageCase {
    const char* codePage;
    const std::uint64_t* expected;
};
// GoogleTest finds this by its name and uses it to print the parameter; otherwise it would print
// the raw bytes of the struct.
void PrintTo(const CodePageCase& c, std::ostream* os) { *os << c.codePage; }

class DropSaverSameBytes : public ::testing::TestWithParam<CodePageCase> {};

TEST_P(DropSaverSameBytes, EveryDropWritesTheRecordedFiles)
{
    TempFolder dir;
    const std::vector<DropCase> cases = Cases();
    // Checked before the code page is changed: a failed ASSERT leaves the test at once and would
    // skip the line that restores it.
    ASSERT_EQ(cases.size(), std::size(kExpectedUtf8));
    const platform::CodePage previous = platform::SystemCodePage();
    // The code page is one setting for the whole process, so it is put back after the loop for the
    // tests that follow.
    platform::SetSystemCodePage(GetParam().codePage);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Outcome o = Drop(cases[i], dir.Path() / "out");
        // EXPECT, not ASSERT, so that one run shows every case that differs and still reaches the
        // line that restores the code page.
        EXPECT_EQ(o.hash, GetParam().expected[i]) << "case " << i << (cases[i].html ? " (html): " : " (text): ") << o.summary;
    }
    platform::SetSystemCodePage(previous);
}

// Runs all 182 cases once under each code page. A third code page would need its own list,
// recorded under it.
INSTANTIATE_TEST_SUITE_P(CodePages, DropSaverSameBytes,
                         ::testing::Values(CodePageCase{"UTF-8", kExpectedUtf8}, CodePageCase{"GBK", kExpectedGbk}));

}  // namespace
