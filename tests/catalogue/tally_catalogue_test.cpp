// The switcher catalogue as the settings page sees it: which brands land in
// which slots, which models they get, and what a broken or foreign file does.

#include "catalogue/tally_catalogue.h"
#include "catalogue/text_encoding.h"
#include "diag/program_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iconv.h>
#include <sstream>
#include <string>
#include <unistd.h>

namespace qlx
{
namespace
{

// Bytes of `utf8` in GBK, as the station's Windows machines store catalogues.
std::string Utf8ToGbk(const std::string& utf8)
{
    // iconv_open takes the target encoding first. Text with a character GBK lacks fails the check
    // on iconv below.
    iconv_t cd = iconv_open("GBK", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // Room to spare: a UTF-8 character of one byte stays one byte in GBK and a longer one takes
    // two, so 中文品牌 goes from 12 bytes to 8.
    std::string out(utf8.size() * 2 + 4, '\0');
    // iconv wants a char** for its input although it only reads the bytes, hence the cast.
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &outPtr, &outLeft), static_cast<std::size_t>(-1));
    iconv_close(cd);
    // iconv lowers outLeft by the bytes it wrote, so the difference is the real length; without
    // this step the padding zeros would end up in the test file.
    out.resize(out.size() - outLeft);
    return out;
}

std::string Repeat(const std::string& piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// Every used slot of the brand table, one line each:
// "S<slot>#<index> <name>/<altName>: <index> <name>/<altName> <type> <gpio>; ..."
std::string DescribeTable(const CTallyCatalogue& catalogue)
{
    std::ostringstream out;
    for (int slot = 0; slot < kTallyBrandSlots; ++slot) {
        const STallyBrand& brand = catalogue.Brand(slot);
        // A slot counts as unused only if all four members are at their empty values. A brand with
        // no name but with a model, as a blank line produces in slot 0, is still printed.
        if (brand.name.empty() && brand.altName.empty() && brand.models == nullptr &&
            brand.index == 0) {
            continue;
        }
        out << 'S' << slot << '#' << brand.index << ' ' << brand.name << '/' << brand.altName
            << ':';
        for (const STallyModel* m = brand.models; m != nullptr; m = m->next) {
            // A space goes before the first model and "; " before each later one, so a brand
            // without models ends right after its colon.
            out << (m == brand.models ? " " : "; ") << m->index << ' ' << m->name << '/'
                << m->altName << ' ' << m->defTallyType << ' ' << m->defGpioType;
        }
        out << '\n';
    }
    return out.str();
}

// Walks unused slots as well, since an empty name passes as valid UTF-8. The streamed name shows
// which entry failed.
void ExpectAllNamesUtf8(const CTallyCatalogue& catalogue)
{
    for (int slot = 0; slot < kTallyBrandSlots; ++slot) {
        const STallyBrand& brand = catalogue.Brand(slot);
        EXPECT_TRUE(IsValidUtf8(brand.name)) << brand.name;
        EXPECT_TRUE(IsValidUtf8(brand.altName)) << brand.altName;
        for (const STallyModel* m = brand.models; m != nullptr; m = m->next) {
            EXPECT_TRUE(IsValidUtf8(m->name)) << m->name;
            EXPECT_TRUE(IsValidUtf8(m->altName)) << m->altName;
        }
    }
}

// Gives each test a folder of its own and an unloaded catalogue, because gtest builds a new
// fixture object for every test. Files made through Write are remembered in m_files so that
// TearDown can delete them.
class CatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // string and holds the real folder name afterwards.
        std::string pattern = ::testing::TempDir() + "catalogueXXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern + "/";
    }
    void TearDown() override
    {
        for (const std::string& path : m_files) {
            unlink(path.c_str());
        }
        // rmdir removes only an empty folder, so the files must be unlinked first; a file created
        // without Write would keep the folder on disk.
        rmdir(m_folder.c_str());
    }
    std::string Write(const std::string& name, const std::string& bytes)
    {
        const std::string path = m_folder + name;
        // Binary mode stores CR LF and GBK bytes exactly as given. The temporary stream closes at
        // the end of this statement, so the data is on file before a loader opens the path.
        std::ofstream(path, std::ios::binary) << bytes;
        m_files.push_back(path);
        return path;
    }

    std::string m_folder;
    std::vector<std::string> m_files;
    CTallyCatalogue m_catalogue;
};

// One file and the table it must give. The strings are written in UTF-8 in both encodings' cases,
// because the catalogue hands out UTF-8 names whatever the file used.
struct LoadCase {
    const char* name;
    std::string content;   // UTF-8 text of the file
    bool storeAsGbk;       // write `content` converted to GBK
    int count;             // brand count after the load
    std::string described; // DescribeTable(m_catalogue) after the load
};

// Thirty characters are 60 bytes in GBK, too long for a name. These strings must stay above
// kLoadCases, which copies them while it is initialised: within one source file, initialisation
// runs from top to bottom.
const std::string kChinese30 = Repeat("一二三四五六七八九十", 3);
// What remains of a long GBK name: 24 characters are 48 bytes, and a 25th would need 50. With an
// "A" in front the same 24 characters make 49 bytes and are still kept, so the cut is counted in
// file bytes and not in the 72 bytes of the UTF-8 result.
const std::string kChinese24 = Repeat("一二三四五六七八九十", 2) + "一二三四";
// The same limit for a UTF-8 file: 16 characters of three bytes are 48 bytes, and the 17th would
// end at 51.
const std::string kChinese16 = "一二三四五六七八九十一二三四五六";

// Two cases worth tracing. In "0,Brand,,5,Model,alt,3,1" the empty piece vanishes, so "5" becomes
// the second brand name, "Model" is read as the model index and gives 0, "alt" and "3" become the
// model names, 1 the type, and the missing GPIO type stays 0. In the 120-byte case the first read
// takes 99 bytes, 12 up to the model name plus 87 x, and the other 21 bytes form a complete line
// for brand 1. That case has to stay at position 5, where a later test looks it up.
const LoadCase kLoadCases[] = {
    {"BrandsListedBySlotNotByLine",
     "2,Gamma,G,0,g0,x,1,0\n0,Alpha,A,0,a0,y,0,1\n1,Beta,B,0,b0,z,9,0\n", false, 3,
     "S0#0 Alpha/A: 0 a0/y 0 1\nS1#1 Beta/B: 0 b0/z 9 0\nS2#2 Gamma/G: 0 g0/x 1 0\n"},
    {"FirstLineOfABrandWinsAndCountsOnce", "3,First,f,0,m0,x,1,0\n3,Second,s,1,m1,y,2,1\n", false,
     1, "S3#3 First/f: 0 m0/x 1 0; 1 m1/y 2 1\n"},
    {"BrandIndexOutsideTheTableSkipsTheLine",
     "250,Far,F,0,m,x,1,0\n-1,Neg,N,0,m,x,1,0\n200,Edge,E,0,m,x,1,0\n0,Kept,K,0,m,x,1,0\n"
     "199,Last,L,0,m,x,2,0\n",
     false, 2, "S0#0 Kept/K: 0 m/x 1 0\nS199#199 Last/L: 0 m/x 2 0\n"},
    {"EmptyFile", "", false, 0, ""},
    {"TwoCommasInARowMoveLaterFieldsForward", "0,Brand,,5,Model,alt,3,1\n", false, 1,
     "S0#0 Brand/5: 0 alt/3 1 0\n"},
    {"LineOf120BytesIsReadAsTwoLines",
     "0,Brand,B,0," + std::string(87, 'x') + "1,Second,S,0,m,n,2,1\n", false, 2,
     "S0#0 Brand/B: 0 " + std::string(kTallyNameMax, 'x') + "/ 0 0\nS1#1 Second/S: 0 m/n 2 1\n"},
    {"ModelsKeepTheOrderOfTheirLines",
     "0,A,a,2,third,x,0,0\n1,B,b,0,b0,x,1,0\n0,A,a,0,first,x,0,1\n0,A,a,1,second,x,0,0\n", false, 2,
     "S0#0 A/a: 2 third/x 0 0; 0 first/x 0 1; 1 second/x 0 0\nS1#1 B/b: 0 b0/x 1 0\n"},
    {"BrandAbove127KeepsItsIndex", "150,Big,B,0,m,x,1,0\n", false, 1,
     "S150#150 Big/B: 0 m/x 1 0\n"},
    {"LineEndIsNotPartOfAName", "0,Short\r\n1,Brand,Alt,0,Model\n", false, 2,
     "S0#0 Short/: 0 / 0 0\nS1#1 Brand/Alt: 0 Model/ 0 0\n"},
    {"BlanksStayInNamesAndNumbersReadLikeAtoi", " 4 , Name ,x, 1x,m,x,+3,-1\n", false, 1,
     "S4#4  Name /x: 1 m/x 3 -1\n"},
    {"GbkNamesBecomeUtf8", "0,中文品牌,第二品牌,0,型号甲,型号乙,1,0\n", true, 1,
     "S0#0 中文品牌/第二品牌: 0 型号甲/型号乙 1 0\n"},
    {"GbkNamesAreCutBetweenCharacters",
     "0," + kChinese30 + ",a,0,m,x,1,0\n1,A" + kChinese30 + ",b,0,m,x,1,0\n2,c,c,0," + kChinese30 +
         ",x,1,0\n",
     true, 3,
     "S0#0 " + kChinese24 + "/a: 0 m/x 1 0\nS1#1 A" + kChinese24 + "/b: 0 m/x 1 0\nS2#2 c/c: 0 " +
         kChinese24 + "/x 1 0\n"},
    {"Utf8FileIsReadAsUtf8AndCutBetweenCharacters",
     "0,中文品牌,alt,0,型号甲,x,1,0\n1," + Repeat("一二三四五六七八九十", 2) + ",b,0,m,x,1,0\n",
     false, 2, "S0#0 中文品牌/alt: 0 型号甲/x 1 0\nS1#1 " + kChinese16 + "/b: 0 m/x 1 0\n"},
    {"Utf8ByteOrderMarkIsSkipped",
     "\xEF\xBB\xBF"
     "1,B,b,0,m,x,1,0\n",
     false, 1, "S1#1 B/b: 0 m/x 1 0\n"},
    // The 99-byte cut falls two bytes into the 16th character of the model
    // name; the rest of the line is a line of its own (brand 0, empty model).
    {"Utf8LineCutInsideACharacterGivesUtf8Names",
     "0," + std::string(23, 'x') + "," + std::string(23, 'y') + ",0," +
         Repeat("一二三四五六七八九十", 2) + ",z,1,0\n",
     false, 1,
     "S0#0 " + std::string(23, 'x') + "/" + std::string(23, 'y') + ": 0 " +
         "一二三四五六七八九十一二三四五\uFFFD/ 0 0; 0 / 0 0\n"},
    {"BlankLineBeforeBrandZeroLeavesItsName", "\n0,Generic,g,0,m,x,1,0\n", false, 1,
     "S0#0 Generic/g: 0 / 0 0; 0 m/x 1 0\n"},
    {"UndecodableBytesBecomeReplacementCharacters",
     "0,\xFF"
     "A,b,0,m,x,1,0\n",
     false, 1,
     "S0#0 \xEF\xBF\xBD"
     "A/b: 0 m/x 1 0\n"},
};

// gtest finds this overload through the type's namespace and prints the case name in failure
// messages instead of a byte dump of the struct.
void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

// Joins the temporary folder and catalogue of the fixture with gtest's parameter access; GetParam
// comes from the second base.
class CatalogueLoadTest : public CatalogueTest, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(CatalogueLoadTest, FillsTheBrandTable)
{
    const LoadCase& c = GetParam();
    // Conversion happens only here, so a GBK case and a UTF-8 case can share the same readable
    // source text.
    const std::string path = Write("case.txt", c.storeAsGbk ? Utf8ToGbk(c.content) : c.content);
    ASSERT_EQ(LoadTallyCfg(m_catalogue, path.c_str()), 0);
    EXPECT_EQ(m_catalogue.BrandCount(), c.count);
    // Comparing the whole table as text also catches a brand that landed in a slot the case does
    // not mention.
    EXPECT_EQ(DescribeTable(m_catalogue), c.described);
    ExpectAllNamesUtf8(m_catalogue);
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Files, CatalogueLoadTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(CatalogueTest, LongLineCaseIsReallyOneLineOf120Bytes)
{
    // 12 bytes of leading fields, 87 x and a second part of 21 bytes with its line feed give 120.
    // The check also fails if a case inserted earlier shifts the table.
    EXPECT_EQ(kLoadCases[5].content.size(), 120u);
}

TEST_F(CatalogueTest, MissingFileLeavesTablesAndDisplayCopyAsTheyWere)
{
    const std::string good = Write("good.txt", "1,B,b,0,m,x,1,0\n0,A,a,0,m,x,0,1\n");
    ASSERT_EQ(LoadTallyCfg(m_catalogue, good.c_str()), 0);
    TallyCopyToDisplay(m_catalogue);
    const std::string before = DescribeTable(m_catalogue);
    // The pointer is kept, not just the names, because the display copy refers to the table's own
    // model nodes. A failed load that rebuilt the lists would leave the display pointing at old
    // nodes.
    const STallyModel* shownModels = m_catalogue.Shown(0).models;

    EXPECT_EQ(LoadTallyCfg(m_catalogue, (m_folder + "absent.txt").c_str()), -1);
    EXPECT_EQ(m_catalogue.BrandCount(), 2);
    EXPECT_EQ(DescribeTable(m_catalogue), before);
    // A folder where the file should be opens for reading here, but it is no
    // catalogue: it must not empty the lists either.
    EXPECT_EQ(LoadTallyCfg(m_catalogue, m_folder.c_str()), -1);
    EXPECT_EQ(m_catalogue.BrandCount(), 2);
    EXPECT_EQ(DescribeTable(m_catalogue), before);
    EXPECT_EQ(m_catalogue.ShownCount(), 2);
    EXPECT_EQ(m_catalogue.Shown(0).name, "A");
    EXPECT_EQ(m_catalogue.Shown(0).models, shownModels);
    EXPECT_EQ(m_catalogue.Shown(0).models, m_catalogue.Brand(0).models);
}

TEST_F(CatalogueTest, LoadReplacesEveryBrandAndDisplayCopyFollows)
{
    // Slots 0, 1 and 150 are filled first, so the second file, which names only brand 0, shows
    // whether both low and high slots are emptied.
    const std::string first =
        Write("first.txt", "150,Far,F,0,m,x,1,0\n0,A,a,0,m,x,0,0\n1,B,b,0,m,x,0,0\n");
    const std::string second = Write("second.txt", "0,New,n,0,m,x,2,0\n");
    ASSERT_EQ(LoadTallyCfg(m_catalogue, first.c_str()), 0);
    TallyCopyToDisplay(m_catalogue);
    EXPECT_EQ(m_catalogue.ShownCount(), 3);

    ASSERT_EQ(LoadTallyCfg(m_catalogue, second.c_str()), 0);
    // The copy is repeated after the load because shown entries share the model lists of the
    // table, and the load has just replaced those.
    TallyCopyToDisplay(m_catalogue);
    EXPECT_EQ(DescribeTable(m_catalogue), "S0#0 New/n: 0 m/x 2 0\n");
    EXPECT_EQ(m_catalogue.ShownCount(), 1);
    EXPECT_EQ(m_catalogue.Shown(0).name, "New");
    EXPECT_EQ(m_catalogue.Shown(0).models, m_catalogue.Brand(0).models);
    EXPECT_EQ(m_catalogue.Shown(1).models, nullptr); // beyond the count: no models
    EXPECT_EQ(m_catalogue.Shown(2).models, nullptr);
}

TEST_F(CatalogueTest, ReadTallyLineSplitsLikeStrtok)
{
    // Four lines: twelve pieces, 98 letters with CR LF, commas with a line end, and commas that
    // stop at the end of the file.
    const std::string path =
        Write("lines.txt", "1,2,3,4,5,6,7,8,9,10,11,12\n" + std::string(98, 'a') + "\r\n,,,\n,,,");
    FILE* file = std::fopen(path.c_str(), "r");
    ASSERT_NE(file, nullptr);
    // Ten fields of 100 bytes: the longest piece, 98 letters plus the line feed, is 99 bytes and
    // leaves one for the terminating zero.
    char fields[10][100];

    ASSERT_EQ(ReadTallyLine(file, fields), 0); // pieces after the tenth are ignored
    EXPECT_STREQ(fields[0], "1");
    EXPECT_STREQ(fields[9], "10");

    // CR LF counts as one byte, so 98 bytes and the line end still make one line.
    ASSERT_EQ(ReadTallyLine(file, fields), 0);
    EXPECT_EQ(std::string(fields[0]), std::string(98, 'a') + "\n");
    EXPECT_STREQ(fields[1], "");

    // Runs of commas count as one separator and leading ones are skipped, so of ",,,\n" only the
    // line feed is left.
    ASSERT_EQ(ReadTallyLine(file, fields), 0); // only the line end is a piece
    EXPECT_STREQ(fields[0], "\n");
    EXPECT_STREQ(fields[1], "");

    // A line without pieces still counts as read and returns 0; -1 is kept for the end of the
    // file, as the last call shows.
    ASSERT_EQ(ReadTallyLine(file, fields), 0); // no piece at all: ten empty fields
    for (const auto& field : fields) {
        EXPECT_STREQ(field, "");
    }
    EXPECT_EQ(ReadTallyLine(file, fields), -1);
    std::fclose(file);
}

TEST(CatalogueFileName, FollowsTheStationFamily)
{
    EXPECT_STREQ(TallyCfgFileName(0), "TallyCfg-v3-KB440.txt");
    EXPECT_STREQ(TallyCfgFileName(1), "TallyCfg-v3-KB110.txt");
    EXPECT_STREQ(TallyCfgFileName(2), "TallyCfg-v3-KB330.txt");
    // Numbers outside 0 to 2, below or above, get the same file as family 1.
    EXPECT_STREQ(TallyCfgFileName(-1), "TallyCfg-v3-KB110.txt");
    EXPECT_STREQ(TallyCfgFileName(7), "TallyCfg-v3-KB110.txt");
}

TEST(CatalogueFileName, IsFoundNextToTheProgram)
{
    // The build puts the example catalogues in Config/ beside the test program.
    ASSERT_FALSE(ProgramFolder().empty());
    for (const int family : {0, 1, 2}) {
        const std::string path = TallyCfgPath(family);
        // "Config/" is appended directly, so ProgramFolder has to end in a slash.
        EXPECT_EQ(path, ProgramFolder() + "Config/" + TallyCfgFileName(family));
        EXPECT_EQ(access(path.c_str(), R_OK), 0) << path;
    }
}

class ExampleCatalogueTest : public CatalogueTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ExampleCatalogueTest, NumbersBrandsAndModelsAsThePageExpects)
{
    const std::string path =
        std::string(QLXBS_EXAMPLE_CONFIG_DIR) + "/" + TallyCfgFileName(GetParam());
    std::ifstream raw(path, std::ios::binary);
    // The extra parentheses around the first iterator matter: without them C++ would read this
    // line as a function declaration.
    const std::string bytes((std::istreambuf_iterator<char>(raw)),
                            std::istreambuf_iterator<char>());
    // This also catches a file that could not be opened, because it would give an empty string,
    // and that is valid UTF-8.
    EXPECT_FALSE(IsValidUtf8(bytes)) << "examples are stored in GBK";

    ASSERT_EQ(LoadTallyCfg(m_catalogue, path.c_str()), 0);
    EXPECT_GE(m_catalogue.BrandCount(), 5);
    EXPECT_LE(m_catalogue.BrandCount(), 7);
    for (int slot = 0; slot < kTallyBrandSlots; ++slot) {
        const STallyBrand& brand = m_catalogue.Brand(slot);
        // Brands must fill the slots from 0 without a gap: with a count of 5, slots 0 to 4 are
        // checked as brands and everything from 5 on must be empty.
        if (slot >= m_catalogue.BrandCount()) {
            EXPECT_TRUE(brand.name.empty() && brand.models == nullptr)
                << "gap before slot " << slot;
            continue;
        }
        EXPECT_FALSE(brand.name.empty()) << slot;
        EXPECT_EQ(brand.index, slot);
        int expected = 0;
        for (const STallyModel* m = brand.models; m != nullptr; m = m->next, ++expected) {
            // The index of a model must equal its position in the list, so the first is 0, the
            // second 1 and so on.
            EXPECT_EQ(m->index, expected) << brand.name;
            EXPECT_FALSE(m->name.empty());
            EXPECT_GE(m->defTallyType, 0);
            EXPECT_LE(m->defTallyType, 9);
            // For brand 0 the GPIO type runs along with the model position, 0, 1, 2; for every
            // other brand it is 0.
            EXPECT_EQ(m->defGpioType, slot == 0 ? expected : 0) << brand.name << ' ' << m->name;
            if (slot == 0) {
                EXPECT_EQ(m->defTallyType, 0); // the generic 25-pin parallel input
            }
        }
        // After the loop `expected` has become the number of models in the list.
        EXPECT_GE(expected, 2) << brand.name;
        EXPECT_LE(expected, 4) << brand.name;
    }
    ExpectAllNamesUtf8(m_catalogue);
}

INSTANTIATE_TEST_SUITE_P(Families, ExampleCatalogueTest, ::testing::Values(0, 1, 2));

} // namespace
} // namespace qlx
