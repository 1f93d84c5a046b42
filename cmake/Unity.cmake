# Sources that CI's merged builds (-DBK_UNITY=ON) compile alone: each defines a file-local
# helper under a name another file of its library also uses, takes a whole namespace in
# with "using namespace", includes Xlib, whose macros break the files after it, or gives a
# class of its header a member of a file-local type (which GCC warns of once merged).
function(bk_compile_alone)
  foreach(source
    desk/CountdownController.cpp
    desk/CountdownPage.cpp
    desk/GingerHouseView.cpp
    desk/PhotoGarlandPage.cpp
    dock/DockGarlandDrape.cpp
    dock/LightsController.cpp
    focus/WrapPage.cpp
    focus/WrapPane.cpp
    gifts/GiftCards.cpp
    gifts/GiftList.cpp
    gifts/GiftPileController.cpp
    menubar/LoveNoteView.cpp
    menubar/MistletoeView.cpp
    menubar/StockingRig.cpp
    menubar/StockingRow.cpp
    menubar/StockingsController.cpp
    menubar/StockingsPage.cpp
    morning/CardFaces.cpp
    morning/CardInfo.cpp
    morning/MorningController.cpp
    morning/MorningPage.cpp
    morning/MorningStage.cpp
    morning/OpeningCard.cpp
    platform/ui/DisplayList.cpp
    platform/x11/X11Cursors.cpp
    platform/x11/X11DockSource.cpp
    popover/OrnamentReveal.cpp
    runtime/DockHiding.cpp
    sky/CursorTrail.cpp
    sky/SantaPage.cpp
    sky/SantaPresent.cpp
    snow/SnowCanvas.cpp
    snow/SnowDrifts.cpp
    snow/SnowPage.cpp
    snow/SnowmanPage.cpp
    snow/SnowmanPose.cpp
    snow/SnowmanView.cpp
    store/Hiding.cpp
    tree/OrnamentBox.cpp
    tree/TreeLights.cpp
    tree/TreeLightsPage.cpp
    tree/TreePage.cpp
    tree/TreeStar.cpp
    tree/TreeView.cpp
    tree/TreeWindowController.cpp
    windows/FrostFog.cpp
    windows/FrostPage.cpp
    windows/GarlandController.cpp
    windows/GarlandSwag.cpp
    windows/WreathController.cpp
    windows/WreathMotion.cpp)
    get_filename_component(dir ${PROJECT_SOURCE_DIR}/src/${source} DIRECTORY)
    set_source_files_properties(${PROJECT_SOURCE_DIR}/src/${source} DIRECTORY ${dir}
                                PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endforeach()
endfunction()
