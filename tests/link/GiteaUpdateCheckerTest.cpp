#include <gtest/gtest.h>
#include "PumpUntil.h"

#include "firmware/GiteaUpdateChecker.h"
#include "firmware/ReleaseServerSettings.h"
#include "link/FirmwareTestReleaseServer.h"
#include "link/ForwardingTestProxy.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    const juce::String token = "0123456789abcdef0123456789abcdef01234567";
    const juce::String currentVersion = "V3.0.0Dec 30 2025";

    juce::var route (int status, const juce::String& body)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("status", status);
        object->setProperty ("body", body);
        return juce::var (object);
    }

    juce::var withProperty (juce::var object, const juce::Identifier& name, const juce::var& value)
    {
        object.getDynamicObject()->setProperty (name, value);
        return object;
    }

    juce::String releaseJson (const juce::String& tag, const juce::String& assetsJson)
    {
        return "{\"tag_name\": \"" + tag + "\", \"name\": \"Release\", \"assets\": [" + assetsJson + "]}";
    }

    juce::String assetJson (const juce::String& name, const juce::String& url)
    {
        return "{\"name\": \"" + name + "\", \"browser_download_url\": \"" + url + "\"}";
    }

    const juce::String latestPath = "/api/v1/repos/zol/9R_ORORAVED/releases/latest";

    /** Collects the checker's change messages. */
    struct ChangeCounter : public juce::ChangeListener
    {
        void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
        int count = 0;
    };

    class GiteaUpdateCheckerTest : public ::testing::Test
    {
    protected:
        void TearDown() override
        {
            checker.reset();
            temporaryFolder.deleteRecursively();
        }

        void startServer (juce::DynamicObject* routes)
        {
            server = std::make_unique<FirmwareTestReleaseServer> (juce::var (routes));

            // Made even without a server, so that a test that goes on after this failure fails rather than crashes.
            makeChecker (server->getBase() + "/");
            ASSERT_TRUE (server->isRunning());
        }

        void makeChecker (const juce::String& serverUrl)
        {
            checker = std::make_unique<GiteaUpdateChecker> (temporaryFolder, fallbackFolder);
            ReleaseServerSettings settings;
            settings.serverUrl = serverUrl;
            settings.repositoryOwner = "zol";
            settings.accessToken = token;
            checker->applySettings (settings);
            checker->repository = "9R_ORORAVED";
            checker->currentVersion = currentVersion;
            checker->addChangeListener (&changes);
        }

        /** Pumps the message loop until the running task has ended and its change message has arrived.
            The limit only ends a test that hangs: a sanitised build takes its time over a 16 MB download. */
        void waitForTask()
        {
            const auto deadline = juce::Time::getMillisecondCounter() + 120000;

            while (juce::Time::getMillisecondCounter() < deadline)
            {
                juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

                if (! checker->isThreadRunning())
                    break;
            }

            // The last change message was posted before the thread ended.
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        }

        void check()
        {
            checker->startCheck();
            waitForTask();
        }

        void checkAndDownload()
        {
            check();
            ASSERT_EQ (checker->state.load(), GiteaUpdateChecker::updateAvailableState) << checker->errorMessage;
            checker->startDownload();
            waitForTask();
        }

        void expectTokenNeverInUrls()
        {
            for (auto& request : server->getRequests())
            {
                EXPECT_FALSE (request["path"].toString().contains (token)) << request["path"].toString();
                EXPECT_FALSE (request["path"].toString().contains ("access_token"));
            }
        }

        juce::Array<juce::File> filesInDownloadFolder() const
        {
            return checker->getDownloadFolder().findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no);
        }

        juce::File temporaryFolder { juce::File::getSpecialLocation (juce::File::tempDirectory)
                                         .getChildFile ("brisvane-gitea-test-" + juce::Uuid().toString()) };
        juce::File fallbackFolder { temporaryFolder.getChildFile ("appdata").getChildFile ("AppUpdates") };
        std::unique_ptr<FirmwareTestReleaseServer> server;
        std::unique_ptr<GiteaUpdateChecker> checker;
        ChangeCounter changes;
    };
}

//==============================================================================
struct VersionCase { const char* latest; const char* current; bool newer; };

class GiteaVersionComparison : public ::testing::TestWithParam<VersionCase> {};

TEST_P (GiteaVersionComparison, ComparesTheNumericPartsOnly)
{
    const auto& c = GetParam();
    EXPECT_EQ (GiteaUpdateChecker::isVersionNewer (c.latest, c.current), c.newer) << c.latest << " vs " << c.current;
}

INSTANTIATE_TEST_SUITE_P (Table, GiteaVersionComparison, ::testing::Values (
    VersionCase { "v1.2.3", "1.2.3", false },
    VersionCase { "1.10", "1.9", true },
    VersionCase { "1.9", "1.10", false },
    VersionCase { "1.2", "1.2.0", false },
    VersionCase { "1.2.1", "1.2", true },
    VersionCase { "2.0.0", "1.99.99", true },
    VersionCase { "1.0.0", "V3.0.0Dec 30 2025", false },
    VersionCase { "V3.0.0", "V3.0.0Dec 30 2025", false },
    VersionCase { "v3.0.0", "V3.0.0Dec 30 2025", false },
    VersionCase { "V2.9.9", "V3.0.0Dec 30 2025", false },
    VersionCase { "V3.0.1", "V3.0.0Dec 30 2025", true },
    VersionCase { "v3.1.0-rc1", "V3.0.0Dec 30 2025", true },
    VersionCase { "3.0.0.1", "V3.0.0", true },
    VersionCase { "release", "1.0", false },
    VersionCase { "1.0", "", true },
    VersionCase { "", "", false }));

struct FileNameCase { const char* name; bool plain; };

class GiteaAssetFileName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P (GiteaAssetFileName, OnlyPlainNamesAreAccepted)
{
    EXPECT_EQ (GiteaUpdateChecker::isPlainFileName (GetParam().name), GetParam().plain) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P (Table, GiteaAssetFileName, ::testing::Values (
    FileNameCase { "fw.hex", true },
    FileNameCase { "ZOL 9K v3.1.bin", true },
    FileNameCase { "", false },
    FileNameCase { "..", false },
    FileNameCase { "../evil.bin", false },
    FileNameCase { "sub/fw.bin", false },
    FileNameCase { "sub\\fw.bin", false },
    FileNameCase { "/etc/fw.bin", false },
    FileNameCase { ".hidden.bin", false },
    FileNameCase { "~fw.bin", false }));

//==============================================================================
TEST_F (GiteaUpdateCheckerTest, ANewerReleaseIsFoundWithItsFirstFirmwareAsset)
{
    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, route (200, releaseJson ("V3.1.0", assetJson ("notes.txt", "{base}/files/notes.txt") + ","
                                                                        + assetJson ("fw.BIN", "{base}/files/fw.BIN") + ","
                                                                        + assetJson ("fw.hex", "{base}/files/fw.hex"))));
    startServer (routes);

    check();

    EXPECT_EQ (checker->state.load(), GiteaUpdateChecker::updateAvailableState);
    EXPECT_TRUE (checker->updateAvailable);
    EXPECT_EQ (checker->latestVersion, "V3.1.0");
    EXPECT_EQ (checker->assetName, "fw.BIN");
    EXPECT_EQ (checker->downloadUrl, server->getBase() + "/files/fw.BIN");
    EXPECT_FALSE (checker->checkTask);
    EXPECT_GE (changes.count, 1);

    const auto requests = server->getRequests();
    ASSERT_EQ (requests.size(), 1);
    EXPECT_EQ (requests[0]["path"].toString(), latestPath);
    EXPECT_EQ (FirmwareTestReleaseServer::getHeader (requests[0], "Authorization"), "token " + token);
    EXPECT_EQ (checker->createGiteaApiUrl ("/x").toString (true), server->getBase() + "/api/v1/x");
}

TEST_F (GiteaUpdateCheckerTest, AnOlderOrEqualReleaseIsUpToDate)
{
    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, route (200, releaseJson ("v3.0.0", assetJson ("fw.hex", "{base}/files/fw.hex"))));
    startServer (routes);

    check();

    EXPECT_EQ (checker->state.load(), GiteaUpdateChecker::upToDateState);
    EXPECT_FALSE (checker->updateAvailable);
}

TEST_F (GiteaUpdateCheckerTest, MissingSettingsFailAtOnce)
{
    makeChecker ({});
    checker->startCheck();

    EXPECT_FALSE (checker->isThreadRunning());
    EXPECT_EQ (checker->state.load(), GiteaUpdateChecker::errorState);
    EXPECT_EQ (checker->errorMessage, "Gitea server or repository not configured");
}

TEST_F (GiteaUpdateCheckerTest, NoServerListeningFailsToConnect)
{
    // A port that was free a moment ago: nothing answers there.
    juce::StreamingSocket probe;
    ASSERT_TRUE (probe.createListener (0, "127.0.0.1"));
    const auto freePort = probe.getBoundPort();
    probe.close();

    makeChecker ("http://127.0.0.1:" + juce::String (freePort));
    check();

    EXPECT_EQ (checker->state.load(), GiteaUpdateChecker::errorState);
    EXPECT_EQ (checker->errorMessage, "Failed to connect to Gitea server");
}

struct CheckErrorCase { const char* label; int status; const char* body; int declaredLength; const char* message; };

class GiteaCheckErrors : public GiteaUpdateCheckerTest, public ::testing::WithParamInterface<CheckErrorCase> {};

TEST_P (GiteaCheckErrors, FailWithTheirMessage)
{
    const auto& c = GetParam();
    auto answer = route (c.status, c.body);

    if (c.declaredLength > 0)
        answer = withProperty (answer, "declaredLength", c.declaredLength);

    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, answer);
    startServer (routes);

    check();

    EXPECT_EQ (checker->state.load(), GiteaUpdateChecker::errorState);
    EXPECT_EQ (checker->errorMessage, c.message);
    EXPECT_FALSE (checker->errorMessage.contains (token));
    EXPECT_TRUE (checker->checkTask);
    expectTokenNeverInUrls();
}

INSTANTIATE_TEST_SUITE_P (Table, GiteaCheckErrors, ::testing::Values (
    CheckErrorCase { "NotFound", 404, "{\"message\": \"not found\"}", 0, "Gitea server answered with HTTP status 404" },
    CheckErrorCase { "ServerError", 500, "{\"tag_name\": \"v9.0.0\", \"assets\": []}", 0, "Gitea server answered with HTTP status 500" },
    CheckErrorCase { "MalformedJson", 200, "{\"tag_name\": \"v9.0.0\", \"assets\": [", 0, "Invalid response from Gitea server" },
    CheckErrorCase { "NotAnObject", 200, "[1, 2, 3]", 0, "Invalid response from Gitea server" },
    CheckErrorCase { "NoAssetsKey", 200, "{\"tag_name\": \"v9.0.0\"}", 0, "Invalid response from Gitea server" },
    CheckErrorCase { "TruncatedBody", 200, "{\"tag_name\": \"v9.0.0\", \"assets\": []}", 4000, "Failed to connect to Gitea server" },
    CheckErrorCase { "NoFirmwareAsset", 200, "{\"tag_name\": \"v9.0.0\", \"assets\": [{\"name\": \"notes.txt\", \"browser_download_url\": \"x\"}]}", 0,
                     "No firmware file found in the release" }),
    [] (const auto& info) { return std::string (info.param.label); });

//==============================================================================
TEST_F (GiteaUpdateCheckerTest, DownloadWritesTheAssetIntoAppUpdates)
{
    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, route (200, releaseJson ("V3.1.0", assetJson ("fw.bin", "{base}/files/fw.bin"))));
    routes->setProperty ("/files/fw.bin", withProperty (route (200, {}), "bodySize", 100000));
    startServer (routes);

    checkAndDownload();

    ASSERT_EQ (checker->state.load(), GiteaUpdateChecker::downloadedState) << checker->errorMessage;
    EXPECT_FALSE (checker->downloadTask);
    EXPECT_EQ (checker->downloadedFile, temporaryFolder.getChildFile ("AppUpdates").getChildFile ("fw.bin"));

    juce::MemoryBlock data;
    ASSERT_TRUE (checker->downloadedFile.loadFileAsData (data));
    ASSERT_EQ (data.getSize(), 100000u);
    EXPECT_EQ ((juce::uint8) data[99999], (juce::uint8) (99999 & 0xFF));
    EXPECT_EQ (filesInDownloadFolder().size(), 1);

    const auto requests = server->getRequests();
    ASSERT_EQ (requests.size(), 2);
    EXPECT_EQ (requests[1]["path"].toString(), "/files/fw.bin");
    EXPECT_EQ (FirmwareTestReleaseServer::getHeader (requests[1], "Accept"), "application/octet-stream");
    EXPECT_EQ (FirmwareTestReleaseServer::getHeader (requests[1], "Authorization"), "token " + token);
    expectTokenNeverInUrls();
}

TEST_F (GiteaUpdateCheckerTest, TheTokenIsNotSentToAnotherHost)
{
    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, route (200, releaseJson ("V3.1.0", assetJson ("fw.bin", "{otherbase}/files/fw.bin"))));
    routes->setProperty ("/files/fw.bin", withProperty (route (200, {}), "bodySize", 1000));
    startServer (routes);

    checkAndDownload();

    ASSERT_EQ (checker->state.load(), GiteaUpdateChecker::downloadedState) << checker->errorMessage;
    const auto requests = server->getRequests();
    ASSERT_EQ (requests.size(), 2);
    EXPECT_FALSE (FirmwareTestReleaseServer::hasHeader (requests[1], "Authorization"));
    expectTokenNeverInUrls();
}

TEST_F (GiteaUpdateCheckerTest, ARedirectToAnotherHostDropsTheToken)
{
    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, route (200, releaseJson ("V3.1.0", assetJson ("fw.hex", "{base}/files/fw.hex"))));
    auto redirect = route (302, {});
    redirect = withProperty (redirect, "headers", juce::JSON::parse ("{\"Location\": \"{otherbase}/storage/fw.hex\"}"));
    routes->setProperty ("/files/fw.hex", redirect);
    routes->setProperty ("/storage/fw.hex", withProperty (route (200, {}), "bodySize", 512));
    startServer (routes);

    checkAndDownload();

    ASSERT_EQ (checker->state.load(), GiteaUpdateChecker::downloadedState) << checker->errorMessage;
    EXPECT_EQ (checker->downloadedFile.getSize(), 512);

    const auto requests = server->getRequests();
    ASSERT_EQ (requests.size(), 3);
    EXPECT_EQ (FirmwareTestReleaseServer::getHeader (requests[1], "Authorization"), "token " + token);
    EXPECT_EQ (requests[2]["path"].toString(), "/storage/fw.hex");
    EXPECT_FALSE (FirmwareTestReleaseServer::hasHeader (requests[2], "Authorization"));
}

struct RedirectCase { const char* label; int hops; bool toOtherHost; const char* message; };

class GiteaRedirects : public GiteaUpdateCheckerTest, public ::testing::WithParamInterface<RedirectCase> {};

// Each hop is a 302 whose first header is its Location; the token goes only to the configured server.
TEST_P (GiteaRedirects, AreFollowedWhereverTheLocationStands)
{
    const auto& c = GetParam();
    auto* routes = new juce::DynamicObject();
    juce::String from = latestPath;

    for (int hop = 1; hop <= c.hops; ++hop)
    {
        const auto to = "/moved/" + juce::String (hop);
        auto redirect = withProperty (route (302, {}), "headersFirst", true);
        const juce::String base = c.toOtherHost && hop == c.hops ? "{otherbase}" : "{base}";
        routes->setProperty (from, withProperty (redirect, "headers", juce::JSON::parse ("{\"Location\": \"" + base + to + "\"}")));
        from = to;
    }

    routes->setProperty (from, route (200, releaseJson ("V3.1.0", assetJson ("fw.bin", "{base}/files/fw.bin"))));
    startServer (routes);

    check();

    const auto requests = server->getRequests();

    if (juce::String (c.message).isEmpty())
    {
        EXPECT_EQ (checker->state.load(), GiteaUpdateChecker::updateAvailableState) << checker->errorMessage;
        EXPECT_EQ (checker->latestVersion, "V3.1.0");
        ASSERT_EQ (requests.size(), c.hops + 1);
        EXPECT_EQ (requests.getLast()["path"].toString(), from);
    }
    else
    {
        EXPECT_EQ (checker->state.load(), GiteaUpdateChecker::errorState);
        EXPECT_EQ (checker->errorMessage, c.message);
    }

    for (int i = 0; i < requests.size(); ++i)
        EXPECT_EQ (FirmwareTestReleaseServer::hasHeader (requests[i], "Authorization"), ! (c.toOtherHost && i == c.hops))
            << "request " << i;

    expectTokenNeverInUrls();
}

INSTANTIATE_TEST_SUITE_P (Table, GiteaRedirects, ::testing::Values (
    RedirectCase { "One", 1, false, "" },
    RedirectCase { "Five", 5, false, "" },
    RedirectCase { "OneToAnotherHost", 1, true, "" },
    RedirectCase { "Six", 6, false, "Gitea server answered with HTTP status 302" }),
    [] (const auto& info) { return std::string (info.param.label); });

//==============================================================================
namespace
{
    /** Fills a download address's placeholders: the configured server's {host} and {port}, the other server's
        {otherport}, the test's {folder}. */
    juce::String fillIn (juce::String text, const FirmwareTestReleaseServer& server, const FirmwareTestReleaseServer& other,
                         const juce::File& folder)
    {
        return text.replace ("{base}", server.getBase())
                   .replace ("{host}", server.getBase().fromFirstOccurrenceOf ("://", false, false).upToLastOccurrenceOf (":", false, false))
                   .replace ("{otherport}", juce::String (other.getPort()))
                   .replace ("{port}", juce::String (server.getPort()))
                   .replace ("{folder}", folder.getFullPathName());
    }

    /** A release server on a loopback address of its own at port 80, next to which the configured server runs;
        null unless the process may listen on port 80 and a free address was found. */
    std::unique_ptr<FirmwareTestReleaseServer> startServerOnPort80 (const juce::var& routes)
    {
        if (::geteuid() != 0)
            return {};

        juce::Random random;

        for (int attempt = 0; attempt < 10; ++attempt)
        {
            const auto address = "127." + juce::String (random.nextInt ({ 1, 255 })) + "." + juce::String (random.nextInt ({ 1, 255 }))
                                 + "." + juce::String (random.nextInt ({ 2, 255 }));
            auto server = std::make_unique<FirmwareTestReleaseServer> (routes, address, 80);

            if (server->isRunning())
                return server;
        }

        return {};
    }
}

struct TokenPlaceCase { const char* label; bool otherOnPort80; const char* downloadUrl; bool reachesOther; };

class GiteaTokenPlaces : public GiteaUpdateCheckerTest, public ::testing::WithParamInterface<TokenPlaceCase> {};

// A listing names a download address that reads as the configured server's to a reader that does not read it
// as the connection does; the download goes where the connection goes, and the token does not go with it.
TEST_P (GiteaTokenPlaces, TheTokenGoesOnlyWhereTheRequestReallyGoesToTheServer)
{
    const auto& c = GetParam();
    auto* files = new juce::DynamicObject();
    const juce::var filesRoutes (files);
    std::unique_ptr<FirmwareTestReleaseServer> other;

    if (c.otherOnPort80)
    {
        other = startServerOnPort80 (filesRoutes);

        if (other == nullptr)
            GTEST_SKIP() << "needs root and a free loopback address, to listen on port 80";
    }
    else
    {
        other = std::make_unique<FirmwareTestReleaseServer> (filesRoutes);
    }

    ASSERT_TRUE (other->isRunning());
    const auto host = other->getBase().fromFirstOccurrenceOf ("://", false, false).upToLastOccurrenceOf (":", false, false);
    server = std::make_unique<FirmwareTestReleaseServer> (filesRoutes, host);
    ASSERT_TRUE (server->isRunning());

    const auto downloadUrl = fillIn (c.downloadUrl, *server, *other, temporaryFolder);
    const auto path = downloadUrl.fromFirstOccurrenceOf ("/files", true, false);
    files->setProperty (path, withProperty (route (200, {}), "bodySize", 100));
    files->setProperty (latestPath, route (200, releaseJson ("V3.1.0", assetJson ("fw.bin", downloadUrl))));
    other->setRoutes (filesRoutes);
    server->setRoutes (filesRoutes);
    makeChecker (server->getBase());

    checkAndDownload();

    ASSERT_EQ (checker->state.load(), GiteaUpdateChecker::downloadedState) << checker->errorMessage << " " << downloadUrl;
    const auto serverRequests = server->getRequests();
    const auto otherRequests = other->getRequests();
    ASSERT_EQ (serverRequests.size(), c.reachesOther ? 1 : 2) << downloadUrl;
    ASSERT_EQ (otherRequests.size(), c.reachesOther ? 1 : 0) << downloadUrl;
    EXPECT_EQ (FirmwareTestReleaseServer::getHeader (serverRequests[0], "Authorization"), "token " + token) << "the listing's request";

    const auto download = c.reachesOther ? otherRequests[0] : serverRequests[1];
    EXPECT_EQ (download["path"].toString(), path);
    EXPECT_FALSE (FirmwareTestReleaseServer::getHeader (download, "Authorization").contains (token)) << downloadUrl;
}

INSTANTIATE_TEST_SUITE_P (Table, GiteaTokenPlaces, ::testing::Values (
    TokenPlaceCase { "UserNameBeforeAnotherHost", false, "http://{host}:{port}@localhost:{otherport}/files/fw.bin", true },
    TokenPlaceCase { "PortInThePathOnTheDefaultPort", true, "http://{host}/files:{port}/fw.bin", true },
    TokenPlaceCase { "UserNameBeforeTheServerItself", false, "http://{host}:{port}@{host}:{port}/files/fw.bin", false }),
    [] (const auto& info) { return std::string (info.param.label); });

struct SchemeCase { const char* label; const char* downloadUrl; const char* redirectTo; };

class GiteaDownloadSchemes : public GiteaUpdateCheckerTest, public ::testing::WithParamInterface<SchemeCase> {};

// Whatever a listing or a redirect names, only http and https addresses are fetched: nothing else is opened,
// read or connected to.
TEST_P (GiteaDownloadSchemes, OnlyHttpAndHttpsAreFetched)
{
    const auto& c = GetParam();
    FirmwareTestReleaseServer other { juce::var (new juce::DynamicObject()) };
    ASSERT_TRUE (other.isRunning());

    const auto localFile = temporaryFolder.getChildFile ("local").getChildFile ("fw.bin");
    ASSERT_TRUE (localFile.getParentDirectory().createDirectory());
    ASSERT_TRUE (localFile.replaceWithText ("not from the server"));

    auto* routes = new juce::DynamicObject();
    const juce::var keptRoutes (routes);
    startServer (routes);
    routes->setProperty (latestPath, route (200, releaseJson ("V3.1.0", assetJson ("fw.bin", fillIn (c.downloadUrl, *server, other, localFile.getParentDirectory())))));
    auto redirect = route (302, {});
    redirect = withProperty (redirect, "headers", juce::JSON::parse ("{\"Location\": \"" + fillIn (c.redirectTo, *server, other, localFile.getParentDirectory()) + "\"}"));
    routes->setProperty ("/files/fw.bin", redirect);
    server->setRoutes (keptRoutes);

    // A connection made would wait on the other server for long: the download gives up on it in a bounded time,
    // one long enough for a loaded machine's server to answer the redirect first.
    checker->downloadGraceMs = 20000;
    checkAndDownload();

    EXPECT_EQ (checker->state.load(), GiteaUpdateChecker::errorState);
    EXPECT_EQ (checker->errorMessage, "Failed to open download URL: not an http or https address");
    EXPECT_EQ (other.getNumConnections(), 0);
    EXPECT_TRUE (filesInDownloadFolder().isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Table, GiteaDownloadSchemes, ::testing::Values (
    SchemeCase { "Dict", "dict://localhost:{otherport}/d:fw.bin", "" },
    SchemeCase { "Gopher", "gopher://localhost:{otherport}/1fw.bin", "" },
    SchemeCase { "File", "file://{folder}/fw.bin", "" },
    SchemeCase { "RedirectToFtp", "{base}/files/fw.bin", "ftp://localhost:{otherport}/fw.bin" },
    SchemeCase { "RedirectToFile", "{base}/files/fw.bin", "file://{folder}/fw.bin" }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST_F (GiteaUpdateCheckerTest, AFailedDownloadKeepsThePreviousImage)
{
    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, route (200, releaseJson ("V3.1.0", assetJson ("fw.bin", "{base}/files/fw.bin"))));
    routes->setProperty ("/files/fw.bin", withProperty (route (200, {}), "bodySize", 10));
    routes->getProperty ("/files/fw.bin").getDynamicObject()->setProperty ("declaredLength", 5000);
    startServer (routes);

    const auto previous = temporaryFolder.getChildFile ("AppUpdates").getChildFile ("fw.bin");
    ASSERT_TRUE (previous.replaceWithText ("previous image"));

    checkAndDownload();

    EXPECT_EQ (checker->state.load(), GiteaUpdateChecker::errorState);
    EXPECT_EQ (checker->errorMessage, "Download incomplete");
    EXPECT_EQ (previous.loadFileAsString(), "previous image");
    EXPECT_EQ (filesInDownloadFolder().size(), 1);
}

struct DownloadErrorCase { const char* label; const char* assetName; const char* routeJson; const char* message; };

class GiteaDownloadErrors : public GiteaUpdateCheckerTest, public ::testing::WithParamInterface<DownloadErrorCase> {};

TEST_P (GiteaDownloadErrors, FailWithTheirMessageAndLeaveNoFile)
{
    const auto& c = GetParam();
    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, route (200, releaseJson ("V3.1.0", assetJson (c.assetName, "{base}/files/fw"))));
    routes->setProperty ("/files/fw", juce::JSON::parse (c.routeJson));
    startServer (routes);

    checkAndDownload();

    EXPECT_EQ (checker->state.load(), GiteaUpdateChecker::errorState);
    EXPECT_EQ (checker->errorMessage, c.message);
    EXPECT_FALSE (checker->errorMessage.contains (token));
    EXPECT_TRUE (checker->downloadTask);
    EXPECT_TRUE (filesInDownloadFolder().isEmpty());
    EXPECT_FALSE (temporaryFolder.getChildFile ("evil.bin").exists());
    expectTokenNeverInUrls();
}

INSTANTIATE_TEST_SUITE_P (Table, GiteaDownloadErrors, ::testing::Values (
    DownloadErrorCase { "NotFound", "fw.bin", "{\"status\": 404, \"body\": \"not here\"}", "Download failed with HTTP status 404" },
    DownloadErrorCase { "ServerError", "fw.bin", "{\"status\": 500, \"body\": \"internal error\"}", "Download failed with HTTP status 500" },
    DownloadErrorCase { "EmptyBody", "fw.bin", "{\"status\": 200, \"body\": \"\"}", "Downloaded file is empty" },
    DownloadErrorCase { "TruncatedBody", "fw.bin", "{\"status\": 200, \"bodySize\": 3000, \"declaredLength\": 9000}", "Download incomplete" },
    DownloadErrorCase { "ParentFolderName", "../evil.bin", "{\"status\": 200, \"bodySize\": 100}", "Invalid firmware file name from server" },
    DownloadErrorCase { "HiddenName", ".fw.bin", "{\"status\": 200, \"bodySize\": 100}", "Invalid firmware file name from server" }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST_F (GiteaUpdateCheckerTest, AnInterruptedDownloadLeavesNoPartialImage)
{
    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, route (200, releaseJson ("V3.1.0", assetJson ("fw.bin", "{base}/files/fw.bin"))));
    auto slow = withProperty (route (200, {}), "bodySize", 400000);
    slow = withProperty (slow, "chunkSize", 2000);
    slow = withProperty (slow, "chunkDelayMs", 20);
    routes->setProperty ("/files/fw.bin", slow);
    startServer (routes);

    check();
    ASSERT_EQ (checker->state.load(), GiteaUpdateChecker::updateAvailableState);
    checker->startDownload();

    // Let some of the body reach the disk (the partial image beside the target), then ask the thread to stop:
    // with nothing received yet the download would rightly be reported empty instead.
    const auto partialImageOnDisk = [this]
    {
        for (auto& f : filesInDownloadFolder())
            if (f.getSize() > 0)
                return true;

        return false;
    };

    ASSERT_TRUE (pumpMessagesUntil (partialImageOnDisk, patientWaitMs, 5));
    checker->signalThreadShouldExit();
    waitForTask();

    EXPECT_EQ (checker->state.load(), GiteaUpdateChecker::errorState);
    EXPECT_EQ (checker->errorMessage, "Download interrupted");
    EXPECT_TRUE (filesInDownloadFolder().isEmpty());
}

//==============================================================================
struct DeadlineCase { const char* label; bool download; int deadlineMs; const char* routeJson; const char* message; };

class GiteaAnswerDeadlines : public GiteaUpdateCheckerTest, public ::testing::WithParamInterface<DeadlineCase> {};

TEST_P (GiteaAnswerDeadlines, EndTrickledAnswersWithTheirFailure)
{
    const auto& c = GetParam();

    // The listing padded to 6000 bytes, so that it takes a minute at 100 bytes a second.
    auto listing = releaseJson ("V3.1.0", assetJson ("fw.bin", "{base}/files/fw.bin"));
    listing += juce::String::repeatedString (" ", 6000 - listing.length());

    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, c.download ? route (200, listing)
                                                : withProperty (juce::JSON::parse (c.routeJson), "body", listing));
    routes->setProperty ("/files/fw.bin", juce::JSON::parse (c.routeJson));
    startServer (routes);

    // Short deadlines keep the test short.
    checker->checkDeadlineMs = c.deadlineMs;
    checker->downloadGraceMs = c.deadlineMs;
    checker->downloadFloorBytesPerSecond = 10000;

    if (c.download)
        checkAndDownload();
    else
        check();

    if (juce::String (c.message).isEmpty())
    {
        EXPECT_EQ (checker->state.load(), GiteaUpdateChecker::downloadedState) << checker->errorMessage;
        EXPECT_EQ (checker->downloadedFile.getSize(), 400000);
    }
    else
    {
        EXPECT_EQ (checker->state.load(), GiteaUpdateChecker::errorState);
        EXPECT_EQ (checker->errorMessage, c.message);
        EXPECT_TRUE (filesInDownloadFolder().isEmpty()) << "no partial image is left";
    }

    // The server logs a request as its handler starts, which a busy machine may put off until after the
    // checker has given up on the answer: the count is taken once the requests made are there to count.
    const auto requestsMade = c.download ? 2 : 1;
    pumpMessagesUntil ([&] { return server->getRequests().size() >= requestsMade; }, patientWaitMs, 10);
    EXPECT_EQ (server->getRequests().size(), requestsMade);
}

// A trickle sends its first 100 bytes at once, so that the answer is under way when the deadline comes, then
// 100 bytes a second, or nothing for a while. Answers at 20 bytes a second from the start run to a deadline well
// past the 4 s in which a floor of 100 bytes a second in the HTTP layer would cut them. The last image comes at
// about 100 kB a second: past the grace, but far above the floor.
INSTANTIATE_TEST_SUITE_P (Table, GiteaAnswerDeadlines, ::testing::Values (
    DeadlineCase { "TrickledListing", false, 2000, "{\"stallAfterBytes\": 100, \"chunkSize\": 100, \"chunkDelayMs\": 1000}",
                   "Failed to connect to Gitea server" },
    DeadlineCase { "ListingAtTwentyBytesASecond", false, 7000, "{\"chunkSize\": 20, \"chunkDelayMs\": 1000}",
                   "Failed to connect to Gitea server" },
    DeadlineCase { "TrickledImage", true, 2000, "{\"bodySize\": 6000, \"stallAfterBytes\": 100, \"chunkSize\": 100, \"chunkDelayMs\": 1000}",
                   "Download interrupted" },
    DeadlineCase { "ImageAtTwentyBytesASecond", true, 7000, "{\"bodySize\": 6000, \"chunkSize\": 20, \"chunkDelayMs\": 1000}",
                   "Download interrupted" },
    DeadlineCase { "StalledImage", true, 2000, "{\"bodySize\": 20000, \"stallAfterBytes\": 100, \"stallMs\": 6000}",
                   "Download interrupted" },
    DeadlineCase { "ImageAboveTheFloorRate", true, 2000, "{\"bodySize\": 400000, \"chunkSize\": 2000, \"chunkDelayMs\": 20}", "" }),
    [] (const auto& info) { return std::string (info.param.label); });

//==============================================================================
namespace
{
    /** A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); -1 when it cannot be read. */
    juce::int64 processStatusBytes (const char* field)
    {
        for (auto& line : juce::StringArray::fromLines (juce::File ("/proc/self/status").loadFileAsString()))
            if (line.startsWith (juce::String (field) + ":"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() * 1024;

        return -1;
    }

    /** How far the resident size of this process rises while it lives: the peak (reset at the start where
        the kernel allows it) or, failing that, the size at the end, against the size at the start. */
    class ResidentGrowth
    {
    public:
        ResidentGrowth()
        {
            if (auto* f = std::fopen ("/proc/self/clear_refs", "w"))
            {
                peakWasReset = std::fputs ("5", f) >= 0;
                peakWasReset = std::fclose (f) == 0 && peakWasReset;
            }

            before = processStatusBytes ("VmRSS");
        }

        juce::int64 get() const
        {
            const auto after = processStatusBytes (peakWasReset ? "VmHWM" : "VmRSS");
            return after - before;
        }

    private:
        bool peakWasReset = false;
        juce::int64 before = 0;
    };

    constexpr juce::int64 megabyte = 1024 * 1024;

    /** A sanitiser's shadow memory, quarantine and thread bookkeeping make resident sizes say nothing about the
        program's own use, so the memory bound is checked in normal builds only. */
   #if defined (__SANITIZE_ADDRESS__) || defined (__SANITIZE_THREAD__)
    constexpr bool residentSizeIsMeaningful = false;
   #elif defined (__has_feature)
    #if __has_feature (address_sanitizer) || __has_feature (thread_sanitizer)
    constexpr bool residentSizeIsMeaningful = false;
    #else
    constexpr bool residentSizeIsMeaningful = true;
    #endif
   #else
    constexpr bool residentSizeIsMeaningful = true;
   #endif
}

struct OversizeCase { const char* label; bool download; const char* routeJson; const char* message; };

class GiteaOversizedAnswers : public GiteaUpdateCheckerTest, public ::testing::WithParamInterface<OversizeCase> {};

TEST_P (GiteaOversizedAnswers, AreRefusedWithoutTakingMemory)
{
    const auto& c = GetParam();
    const auto listing = route (200, releaseJson ("V3.1.0", assetJson ("fw.bin", "{base}/files/fw.bin")));

    // A first check with a normal answer loads whatever the HTTP layer loads once per process, so that
    // only the oversized answer's own cost is measured.
    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, listing);
    startServer (routes);
    check();
    ASSERT_EQ (checker->state.load(), GiteaUpdateChecker::updateAvailableState) << checker->errorMessage;

    routes = new juce::DynamicObject();
    routes->setProperty (latestPath, c.download ? listing : juce::JSON::parse (c.routeJson));
    routes->setProperty ("/files/fw.bin", juce::JSON::parse (c.routeJson));
    server->setRoutes (juce::var (routes));

    const ResidentGrowth growth;

    if (c.download)
    {
        checker->startDownload();
        waitForTask();
    }
    else
    {
        check();
    }

    EXPECT_EQ (checker->state.load(), GiteaUpdateChecker::errorState);
    EXPECT_EQ (checker->errorMessage, c.message);
    if (residentSizeIsMeaningful)
        EXPECT_LT (growth.get(), 8 * megabyte) << "memory grew by " << growth.get() / 1024 << " kB";
    EXPECT_TRUE (filesInDownloadFolder().isEmpty()) << "no partial image is left";
}

INSTANTIATE_TEST_SUITE_P (Table, GiteaOversizedAnswers, ::testing::Values (
    OversizeCase { "ListingAnnouncedTooLarge", false, "{\"bodySize\": 12000000}", "Release listing from Gitea server is larger than 1 MB" },
    OversizeCase { "ListingTooLargeWithoutLength", false, "{\"bodySize\": 20000000, \"omitLength\": true}", "Release listing from Gitea server is larger than 1 MB" },
    OversizeCase { "ListingWithoutEnd", false, "{\"endless\": true}", "Release listing from Gitea server is larger than 1 MB" },
    OversizeCase { "ImageAnnouncedTooLarge", true, "{\"bodySize\": 16777217}", "Firmware file is larger than 16 MB" },
    OversizeCase { "ImageTooLargeWithoutLength", true, "{\"bodySize\": 16777217, \"omitLength\": true}", "Firmware file is larger than 16 MB" },
    OversizeCase { "ImageWithoutEnd", true, "{\"endless\": true}", "Firmware file is larger than 16 MB" }),
    [] (const auto& info) { return std::string (info.param.label); });

TEST_F (GiteaUpdateCheckerTest, AnswersAtTheirLimitsAreTaken)
{
    startServer (new juce::DynamicObject());

    // A listing padded with spaces to exactly the largest size read, and an image of the largest size flashed.
    auto listing = releaseJson ("V3.1.0", assetJson ("fw.bin", server->getBase() + "/files/fw.bin"));
    listing += juce::String::repeatedString (" ", 1024 * 1024 - listing.length());

    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, route (200, listing));
    routes->setProperty ("/files/fw.bin", withProperty (route (200, {}), "bodySize", 16 * 1024 * 1024));
    server->setRoutes (juce::var (routes));

    checkAndDownload();

    ASSERT_EQ (checker->state.load(), GiteaUpdateChecker::downloadedState) << checker->errorMessage;
    EXPECT_EQ (checker->downloadedFile.getSize(), 16 * 1024 * 1024);
}

//==============================================================================
namespace
{
    /** What stands at "AppUpdates" in the temporary folder before the download, and whether the download may
        go there: only into a folder of this user's that nobody else can write. */
    struct DownloadFolderCase
    {
        const char* label;
        bool asAnotherUser;
        std::function<void (const juce::File& appUpdates, const juce::File& elsewhere)> make;
        bool usesTemporaryFolder;
    };

    class GiteaDownloadFolders : public GiteaUpdateCheckerTest, public ::testing::WithParamInterface<DownloadFolderCase> {};

    void makeFolder (const juce::File& folder, mode_t mode)
    {
        ASSERT_EQ (::mkdir (folder.getFullPathName().toRawUTF8(), mode), 0);
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), mode), 0);
    }

    void giveToNobody (const juce::File& file)
    {
        const auto* nobody = ::getpwnam ("nobody");
        ASSERT_NE (nobody, nullptr);
        ASSERT_EQ (::lchown (file.getFullPathName().toRawUTF8(), nobody->pw_uid, nobody->pw_gid), 0);
    }

    /** Every entry of a folder, links and hidden files included. */
    juce::StringArray entriesOf (const juce::File& folder)
    {
        juce::StringArray names;

        for (auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
            names.add (entry.getFile().getFileName());

        return names;
    }
}

TEST_P (GiteaDownloadFolders, TheImageGoesOnlyWhereThisUserAloneCanWrite)
{
    const auto& c = GetParam();

    if (c.asAnotherUser && ::geteuid() != 0)
        GTEST_SKIP() << "making a folder of another user's needs root";

    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, route (200, releaseJson ("V3.1.0", assetJson ("fw.bin", "{base}/files/fw.bin"))));
    routes->setProperty ("/files/fw.bin", withProperty (route (200, {}), "bodySize", 5000));
    startServer (routes);

    // Made after the checker, as another user may at any time: the folder is chosen at each download.
    const auto appUpdates = temporaryFolder.getChildFile ("AppUpdates");
    const auto elsewhere = temporaryFolder.getChildFile ("elsewhere");
    ASSERT_TRUE (appUpdates.deleteRecursively());
    c.make (appUpdates, elsewhere);

    const auto entriesBefore = appUpdates.isDirectory() ? entriesOf (appUpdates) : juce::StringArray();

    checkAndDownload();

    ASSERT_EQ (checker->state.load(), GiteaUpdateChecker::downloadedState) << checker->errorMessage;
    const auto expectedFolder = c.usesTemporaryFolder ? appUpdates : fallbackFolder;
    EXPECT_EQ (checker->getDownloadFolder(), expectedFolder);
    EXPECT_EQ (checker->downloadedFile, expectedFolder.getChildFile ("fw.bin"));

    juce::MemoryBlock data;
    ASSERT_TRUE (checker->downloadedFile.loadFileAsData (data));
    ASSERT_EQ (data.getSize(), 5000u);
    EXPECT_EQ ((juce::uint8) data[4999], (juce::uint8) (4999 & 0xFF));
    EXPECT_EQ (checker->downloadedImage, data);

    struct stat info {};
    ASSERT_EQ (::lstat (expectedFolder.getFullPathName().toRawUTF8(), &info), 0);
    EXPECT_TRUE (S_ISDIR (info.st_mode));
    EXPECT_EQ (info.st_uid, ::geteuid());
    EXPECT_EQ (info.st_mode & 022, 0u) << "neither group nor others may write";

    if (! c.usesTemporaryFolder)
    {
        if (appUpdates.isDirectory())
            EXPECT_EQ (entriesOf (appUpdates), entriesBefore) << "nothing is written into a folder others can write";

        EXPECT_TRUE (! elsewhere.isDirectory() || entriesOf (elsewhere).isEmpty()) << "a link is never followed";
    }
}

INSTANTIATE_TEST_SUITE_P (Table, GiteaDownloadFolders, ::testing::Values (
    DownloadFolderCase { "Missing", false, [] (const juce::File&, const juce::File&) {}, true },
    DownloadFolderCase { "OwnReadableByOthers", false, [] (const juce::File& f, const juce::File&) { makeFolder (f, 0755); }, true },
    DownloadFolderCase { "OwnWritableByOthers", false, [] (const juce::File& f, const juce::File&) { makeFolder (f, 0777); }, false },
    DownloadFolderCase { "OwnWritableByGroup", false, [] (const juce::File& f, const juce::File&) { makeFolder (f, 0770); }, false },
    DownloadFolderCase { "AnotherUsersOpenFolder", true, [] (const juce::File& f, const juce::File&)
                         { makeFolder (f, 0777); giveToNobody (f); }, false },
    DownloadFolderCase { "AnotherUsersClosedFolder", true, [] (const juce::File& f, const juce::File&)
                         { makeFolder (f, 0755); giveToNobody (f); }, false },
    DownloadFolderCase { "LinkToOwnPrivateFolder", false, [] (const juce::File& f, const juce::File& elsewhere)
                         { makeFolder (elsewhere, 0700); ASSERT_TRUE (elsewhere.createSymbolicLink (f, true)); }, false },
    DownloadFolderCase { "AnotherUsersLink", true, [] (const juce::File& f, const juce::File& elsewhere)
                         { makeFolder (elsewhere, 0700); ASSERT_TRUE (elsewhere.createSymbolicLink (f, true)); giveToNobody (f); }, false },
    DownloadFolderCase { "AFile", false, [] (const juce::File& f, const juce::File&) { ASSERT_TRUE (f.replaceWithText ("x")); }, false }),
    [] (const auto& info) { return std::string (info.param.label); });

//==============================================================================
namespace
{
    const juce::String hiddenHost = "release.brisvane.invalid";

    /** The proxy variables, the host the test's server is named by, and whether the requests go through the
        proxy, which alone knows the hidden host. */
    struct ProxyRouteCase
    {
        const char* label;
        std::vector<const char*> variables;   // names set to the proxy's address
        const char* noProxy;
        bool hostKnownOnlyToTheProxy;
        bool throughTheProxy;
    };

    class GiteaBehindAProxy : public GiteaUpdateCheckerTest, public ::testing::WithParamInterface<ProxyRouteCase> {};
}

// On a network where only the proxy finds names, the release server is reached wherever curl reaches it.
TEST_P (GiteaBehindAProxy, CheckAndDownloadGoWhereCurlGoes)
{
    const auto& c = GetParam();
    server = std::make_unique<FirmwareTestReleaseServer> (juce::var (new juce::DynamicObject()));
    ASSERT_TRUE (server->isRunning());

    const auto base = "http://" + (c.hostKnownOnlyToTheProxy ? hiddenHost : juce::String ("127.0.0.1")) + ":" + juce::String (server->getPort());
    auto* routes = new juce::DynamicObject();
    routes->setProperty (latestPath, route (200, releaseJson ("V3.1.0", assetJson ("fw.bin", base + "/files/fw.bin"))));
    routes->setProperty ("/files/fw.bin", withProperty (route (200, {}), "bodySize", 3000));
    server->setRoutes (juce::var (routes));

    ForwardingTestProxy proxy ({ { hiddenHost, "127.0.0.1" } });
    ASSERT_TRUE (proxy.isRunning());

    std::map<std::string, std::string> variables;

    for (auto* name : c.variables)
        variables[name] = proxy.getUrl().toStdString();

    if (juce::String (c.noProxy).isNotEmpty())
        variables["no_proxy"] = c.noProxy;

    const ScopedProxyEnvironment environment (variables);
    makeChecker (base);
    checkAndDownload();

    ASSERT_EQ (checker->state.load(), GiteaUpdateChecker::downloadedState) << checker->errorMessage;
    EXPECT_EQ (checker->downloadedImage.getSize(), 3000u);
    EXPECT_EQ (proxy.getRequests().size(), c.throughTheProxy ? 2 : 0);

    // The configured server is the one asked, through the proxy or not: the token goes with both requests.
    const auto requests = server->getRequests();
    ASSERT_EQ (requests.size(), 2);

    for (auto& request : requests)
        EXPECT_EQ (FirmwareTestReleaseServer::getHeader (request, "Authorization"), "token " + token);

    expectTokenNeverInUrls();
}

INSTANTIATE_TEST_SUITE_P (Table, GiteaBehindAProxy, ::testing::Values (
    ProxyRouteCase { "HttpProxy", { "http_proxy" }, "", true, true },
    ProxyRouteCase { "AllProxy", { "ALL_PROXY" }, "", true, true },
    ProxyRouteCase { "UpperCaseHttpProxyIsNotRead", { "HTTP_PROXY" }, "", false, false },
    ProxyRouteCase { "HttpsProxyIsNotForHttp", { "https_proxy" }, "", false, false },
    ProxyRouteCase { "NoProxyNamesTheServer", { "http_proxy" }, "localhost, 127.0.0.0/8", false, false }),
    [] (const auto& info) { return std::string (info.param.label); });

// An https server behind a proxy is reached through a tunnel: the proxy sees where it leads, never the token.
TEST_F (GiteaUpdateCheckerTest, HttpsBehindAProxyCarriesTheTokenOnlyInsideTheTunnel)
{
    // A plain HTTP server behind the tunnel: the handshake fails after the client has said all it says before it.
    server = std::make_unique<FirmwareTestReleaseServer> (juce::var (new juce::DynamicObject()));
    ASSERT_TRUE (server->isRunning());

    for (const auto refuse : { false, true })
    {
        ForwardingTestProxy proxy ({ { hiddenHost, "127.0.0.1" } }, refuse);
        ASSERT_TRUE (proxy.isRunning());

        const ScopedProxyEnvironment environment ({ { "https_proxy", proxy.getUrl().toStdString() } });
        makeChecker ("https://" + hiddenHost + ":" + juce::String (server->getPort()));
        check();

        EXPECT_EQ (checker->state.load(), GiteaUpdateChecker::errorState);
        EXPECT_EQ (checker->errorMessage, "Failed to connect to Gitea server");

        const auto requests = proxy.getRequests();
        ASSERT_EQ (requests.size(), 1) << "refusing: " << (int) refuse;
        EXPECT_EQ (requests[0]["method"].toString(), "CONNECT");
        EXPECT_EQ (requests[0]["target"].toString(), hiddenHost + ":" + juce::String (server->getPort()));
        EXPECT_FALSE (juce::JSON::toString (requests[0]).contains (token));
        EXPECT_FALSE (FirmwareTestReleaseServer::hasHeader (requests[0], "Authorization"));

        const auto tunnel = proxy.getTunnelBytes();
        EXPECT_EQ (tunnel.isEmpty(), refuse) << "the client spoke TLS into the tunnel";
        EXPECT_FALSE (tunnel.toString().contains (token));
        EXPECT_TRUE (server->getRequests().isEmpty());
    }
}
