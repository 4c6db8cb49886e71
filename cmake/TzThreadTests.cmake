# The thread-heavy tests carry the ctest label "threads" (ctest -L threads):
# framework threads and queues, tasks and the task manager, status monitors,
# the log, the plug-in loader, and the tests that race threads on one lock.
#
# The test programs' tests are discovered when ctest runs
# (gtest_discover_tests, PRE_TEST), so the labels are set then too: a file
# read after the discovery labels the listed tests whose names match.
set(TZ_THREAD_TESTS
  "^(Thread|ThreadStress|UiQueue|TaskMgr|TaskMgrTest|TaskListTest|StmTest|LogTest|TzDLMList)[.]"
  "^WorkPool[.]"
  "^TzLateLoad[.]"
  "^TopicDocument[.]OnlyTheLockingThreadMayUnlockOrMark$"
  "^PathTable[.]LockTimeOutAsksAndWaitsOn$"
  "^FileTableTest[.]LockTimeOutAsksAndWaitsAgain$"
  "^LinkTableTest[.]ReadsOnOtherThreadsWhileAddsAreGathered$"
  "^PointerList[.]LockTimeOutAsksAndWaitsOn$"
  "^KbState[.]ConcurrentFlagChangesLoseNoBitAndTheFileMatches$"
  "^ComponentSlot[.]ThreadsRacingToCreateKeepOneObject$"
  "^Run[.](ThreadMessagesOfTheApplication|ShutDownWaitsForARunningTaskBeforeItFreesWhatTheTaskUses)$"
  "^AppProcesses[.]RequestAnsweredToTheRemoteAdministrationClient$"
  "^ProfileTest[.]ConcurrentWritesAllReachTheFile$"
  "^Focus[.]TwoThreadsCountingHitsLoseNone$"
  "^(WorkerBlock|Worker|AnalysisTask|AnalysisTaskLoader|TableBuilder)[.]"
  "^TableBuildPool[.]"
  "^ProgramEnd[.]StopsARunningTableBuildBeforeTheTablesAreDropped$"
  "^TzKeyOrder[.]IsTheStableSortByNameThenTie$"
  "^NetThreads[.]"
  "^NetOpt[.]ThreadsChangingTheirOwnBitsKeepEachOthersChanges$"
  "^Dialler[.]TheDialEndsWhenTheServerAnswers$"
  "^(SockTls|SockLoop|NetSrv)[.]"
  "^ChatLoad[.]"
  "^(ServerStop|RecordCost)[.]"
  "^StopUnderLoad[.]"
  "^NodeServer[.](TwoSessionsContendForATopicAndLeaveWithTheirLocksReleased|AfterAnOrderlyShutdownSessionsAreToldAndNewConnectionsRefused)$"
  "^NodeServer[.](ManyClientsAtOnceGetTheirRepliesInTheOrderOfTheirRequests|ConnectionsEndedWhileTheirAnswersAreWrittenCloseCleanly)$"
  "^NodeServer[.]ARightLogonInAFloodOfWrongOnesFromOtherAddressesIsCheckedInItsTurn$"
  "^NodeServer[.]ARightTokenInAFloodOfWrongOnesWaitsForItsTurnAndGoesFirst$"
  "^NodeServer[.]AtTheCapANewConnectionTakesThePlaceOfTheOldestOfTheAddressHoldingTheMostWaiting$"
  "^NodeServer[.](StatusListingsAndConnectionLinesWhileSessionsLogOnAgainAndAgain|AHostileClientsRefusedNamesDoNotStallTheServerForAnotherAddress)$"
  "^NodeServer[.](PipelinedWrongTokensAndThenTheRightOneAreRefused|ARightTokenDecidedAfterTheRefusalStartedIsHeldBack)$"
  "^NodeLogons[.]"
  "^ServerLoad[.]"
  "^Crowd/ServerCrowd[.]"
  "^Explorer/CrowdMix[.]"
  "^(RefIndexes|ReadInParts)[.]"
  "^ChatServer[.](ACrowdOfRecordsBeforeTheLogonWritesABoundedNumberOfLogLines|AFailedSendIsLoggedOncePerConnectionWithAShortExcerpt)$"
  "^TitleList[.]ManyKeys"
  "^TzLineListTest[.](ReadersOnTwoThreadsReadTheSameLoadedLines|ALargeFileSurveyedInStretchesAnswersAsItsRecordsDo)$")

list(APPEND TZ_THREAD_TESTS "^(ChatCost|NodeCost)[.]")
list(APPEND TZ_THREAD_TESTS "^NodeServer[.]PublicSessionsThatBurstAndLeaveHoldNoMoreTasksThanTheCap$")
list(APPEND TZ_THREAD_TESTS "^RAOPort[.]")

# tz_label_thread_tests(<test program>...)
function(tz_label_thread_tests)
  foreach(target IN LISTS ARGN)
    if(NOT TARGET ${target})
      continue()
    endif()
    get_target_property(_dir ${target} SOURCE_DIR)
    set(_file ${CMAKE_BINARY_DIR}/${target}_thread_labels.cmake)
    file(WRITE ${_file} "foreach(_t IN LISTS ${target}_TESTS)\n")
    foreach(_pattern IN LISTS TZ_THREAD_TESTS)
      file(APPEND ${_file} "  if(_t MATCHES \"${_pattern}\")\n"
                           "    set_tests_properties(\"\${_t}\" PROPERTIES LABELS threads)\n"
                           "  endif()\n")
    endforeach()
    file(APPEND ${_file} "endforeach()\n")
    set_property(DIRECTORY ${_dir} APPEND PROPERTY TEST_INCLUDE_FILES ${_file})
  endforeach()
endfunction()

if(TZ_BUILD_TESTS)
  tz_label_thread_tests(tzplatform_tests tzlib_tests tzapp_tests tzbuild_tests TzBDLL94_tests TzBDLL03_tests tznet_tests)
  tz_label_thread_tests(TzRefCore_tests)
endif()
