# Sources that CI's merged builds (-DBK_UNITY=ON) compile alone. A file merged with others
# shares their file-local names, so those carry names of their own file. These cannot:
# - X11Cursors.cpp includes Xlib, whose macros (None, Status, Bool) break the files after it;
# - the others meet "using namespace ui" from a page merged before them (or bring it to the
#   files after them), under which ui's Animation, TextAlignment and firstCharacters clash
#   with the layers' and the store's own.
function(bk_compile_alone)
  foreach(source
    desk/CountdownPage.cpp
    gifts/GiftList.cpp
    gifts/GiftPileController.cpp
    menubar/LoveNoteView.cpp
    menubar/MistletoeView.cpp
    menubar/StockingRig.cpp
    menubar/StockingRow.cpp
    menubar/StockingsPage.cpp
    morning/CardInfo.cpp
    morning/MorningController.cpp
    morning/MorningPage.cpp
    morning/MorningStage.cpp
    morning/OpeningCard.cpp
    platform/x11/X11Cursors.cpp
    sky/SantaPage.cpp
    snow/SnowPage.cpp
    tree/TreeLights.cpp
    tree/TreeStar.cpp
    tree/TreeView.cpp
    tree/TreeWindowController.cpp)
    get_filename_component(dir ${PROJECT_SOURCE_DIR}/src/${source} DIRECTORY)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/src/${source} DIRECTORY ${dir}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
