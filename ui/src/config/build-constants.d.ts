// Constants the build defines (vite.config.ts): the program's version, as the project() line of
// the root CMakeLists.txt states it, such as "1.0.26".
declare const __ZARVO_VERSION__: string;
