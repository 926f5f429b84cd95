#include <QCoreApplication>
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
// OpenSSL (under libcurl) keeps a thread's error state until that thread ends. A test that lets its
// object go while a cancelled request's worker is still winding down may end the process first;
// that state is OpenSSL's, not ours.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libcrypto.so\n";
}
#endif

// Tests of worker threads and the hub need a running Qt event loop on the main thread.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
