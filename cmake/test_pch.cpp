// The translation unit that carries the tests' shared precompiled header (CMakeLists.txt,
// ludo_test_pch); the header is its only content.
