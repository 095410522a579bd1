#pragma once
// Every key of the strings table in declaration order, with how its default is stored and the
// default itself (logical order, as written): X(key, kind, default). The defaults are the Arabic
// interface, except car makes and models and a few Latin texts; a translation file replaces them.
// The order is the order defaults are assigned in and the order of the translation files.
// clang-format off
#define ZELVAN_STRINGS_ENTRIES(X) \
  X(priceString, Shaped, "السعر") \
  X(buyString, Shaped, "شراء؟ ") \
  X(buyNoQuestionMarkString, Shaped, "شراء") \
  X(backString, Shaped, "رجوع") \
  X(yesString, Shaped, "نعم") \
  X(noString, Shaped, " لا ") \
  X(nearestRoomString, Shaped, "أقرب غرفة") \
  X(chooseRoomString, Shaped, "اختر غرفة") \
  X(visitBrakoraOn, Shaped, "VISIT BRAKORA ON") \
  X(pleaseWaitString, Shaped, "يرجى الانتظار") \
  X(kickPopUpDescriptionString, Shaped, "هل تريد طرد") \
  X(kickPopUpTitleString, Shaped, "طرد لاعب") \
  X(expressFillPopUpTitleString, Shaped, "تعبئة سريعة") \
  X(fillTankPopUpTitleString, Shaped, "محطة الوقود") \
  X(fillTankPopUpDescriptionString, Shaped, "هل تريد تعبئة خزان الوقود؟") \
  X(buyCharClothesPopUpTitleString, Shaped, "محل الملابس  ") \
  X(buyCarsPopUpTitleString, Shaped, "محل السيارات ") \
  X(lockCarPopUpTitleString, Shaped, "قفل السيارة") \
  X(buyProductPopUpDescriptionString, Shaped, " شراء ") \
  X(popUpDiamondExchangeTitleString, Shaped, "تحتاج المزيد من القطع النقدية") \
  X(popUpDiamondExchangeDescriptionLineOneString, Shaped, "هل تريد شراء ") \
  X(coinsString, Shaped, " ﻣﻦ ﺍﻟذهب ") \
  X(lockCarPopUpDescriptionString, Shaped, "هل تريد قفل سيارتك؟") \
  X(youNeedMoreString, Shaped, "تحتاج الى") \
  X(convertDiamondsToCoins, Shaped, "حول ") \
  X(fromDiamondsAndGet, Shaped, " الماس واحصل على ") \
  X(moreGoldString, Shaped, "من الذهب") \
  X(orString, Shaped, "أو ") \
  X(youHaveEarnedString, Shaped, "لقد حصلت على") \
  X(messageString, Shaped, "رسالة") \
  X(errorString, Shaped, "خطأ، يرجى المحاولة مرة أخرى") \
  X(newVersionUpdateString, Shaped, "يرجى تحديث Brakora") \
  X(newVersionUpdateButtonString, Shaped, "تحديث") \
  X(registrationTip, Fixed, " * اسم المستخدم يجب ان يتكون من ١٢ خانة و يحتوي على حروف وارقام انجليزيه فقط") \
  X(finalTouchesString, Shaped, "اللمسات الأخيرة") \
  X(enterYourTextHereString, Shaped, "اكتب رسالتك هنا") \
  X(joinedRoom, Shaped, " انضم للغرفة ") \
  X(leftRoom, Shaped, " غادر الغرفة ") \
  X(noConnectivityPopUpDescriptionString, Shaped, "لا يوجد اتصال بالإنترنت") \
  X(getMoreCoinsSceneTitleString, Shaped, "احصل على المزيد من الذهب") \
  X(gameName, Shaped, "Brakora ") \
  X(versionString, Shaped, "الإصدار") \
  X(settingString, Shaped, "الإعدادات") \
  X(changeHandlingString, Shaped, "التحكم بالسيارة") \
  X(cameraString, Shaped, "الكاميرا") \
  X(mainPageString, Shaped, "الصفحة الرئيسية") \
  X(frontString, Shaped, "الأمام") \
  X(rearString, Shaped, "الخلف") \
  X(distanceString, Shaped, "المسافة") \
  X(heightString, Shaped, "الارتفاع") \
  X(lowString, Shaped, "منخفضة") \
  X(mediumString, Shaped, "متوسطة") \
  X(highString, Shaped, "عالية") \
  X(veryHighString, Shaped, "عالية جدا") \
  X(workingString, Shaped, "تعمل") \
  X(notWorkingString, Shaped, "لا تعمل") \
  X(settingAdjustQuality, Shaped, "جودة الرسوم") \
  X(settingPictureQualityString, Shaped, "جودة الصورة") \
  X(settingShadowQualityString, Shaped, "الظلال") \
  X(settingMotionBlur, Shaped, "تمويه الحركة") \
  X(cheering, Shaped, "رائع!") \
  X(cheeringOne, Shaped, "أحسنت!") \
  X(encourgnment, Shaped, "ابدأ التفحيط!") \
  X(nameOfthisRoom, Shaped, "اسم الغرفة") \
  X(repsLeftPartOne, Shaped, "تبقى لك") \
  X(repsLeftPartTwo, Shaped, "نقاط سمعة") \
  X(repIncrementString, Shaped, "سمعة +1") \
  X(banBtnString, Shaped, "حظر") \
  X(exitString, Shaped, "خروج") \
  X(topDrift, Shaped, "أعلى تفحيط") \
  X(topReps, Shaped, "أعلى سمعة") \
  X(currentPlayers, Shaped, "اللاعبون الحاليون") \
  X(loadingString, Shaped, "جاري التحميل") \
  X(kickPlayerString, Shaped, "طرد") \
  X(kickPlayerChatString, Shaped, " تم طرده من قبل ") \
  X(youGotKickedBy, Shaped, " عفواً لقد تم طردك من قبل ") \
  X(listOfRoomsTitleText, Shaped, "قائمة الغرف") \
  X(emptyRoomListText, Shaped, "لا توجد غرف حاليا") \
  X(serverIsFull, Shaped, "الخادم ممتلئ") \
  X(joinButtonText, Shaped, "انضمام") \
  X(createRoomLabelText, Shaped, "إنشاء غرفة") \
  X(nameLabelText, Shaped, "الاسم") \
  X(numOfPlayersInRoom, Shaped, " كحد أقصى") \
  X(numOfPlayersInRoomLabelText, Shaped, "عدد اللاعبين") \
  X(connectionFailedLabelText, Shaped, "فشل الاتصال") \
  X(tryAgainButtonText, Shaped, "حاول مرة أخرى") \
  X(connectingState, Shaped, "جاري الاتصال") \
  X(diseconnectedState, Shaped, "غير متصل") \
  X(roomSearchDeafultString, Shaped, "ابحث عن غرفة") \
  X(alking, Shaped, "الكنق") \
  X(bottom, Shaped, "سراويل") \
  X(face, Shaped, "على الوجه") \
  X(fullBody, Shaped, "الثياب") \
  X(shoulder, Shaped, "على الكتف") \
  X(top, Shaped, "فنايل") \
  X(head, Shaped, "على الراس") \
  X(feet, Shaped, "أحذية") \
  X(jeans, Shaped, "جينز") \
  X(serwal, Shaped, "سروال") \
  X(serwalHalf, Shaped, "سروال قصير") \
  X(glassesFirstStyle, Shaped, "نظارات طبية") \
  X(sunglassesFirstStyle, Shaped, "نظارات شمسية") \
  X(sunglassesSecondStyle, Shaped, "نظارات شمسية رياضية") \
  X(glassesSecondStyle, Shaped, "نظارات دائرية") \
  X(thob, Shaped, "ثوب") \
  X(baseballHat, Shaped, "كاب") \
  X(bintAlbakar, Shaped, "بنت البكار") \
  X(eagle, Shaped, "النسر") \
  X(kobra, Shaped, "الكوبرا") \
  X(letma, Shaped, "لطمة") \
  X(taqiah, Shaped, "طاقية") \
  X(shemagh, Shaped, "شماغ") \
  X(singlet, Shaped, "فانيلة علاقي") \
  X(tshirt, Shaped, "تيشيرت") \
  X(sportShoes, Shaped, "أحذية رياضية") \
  X(bluejeans, Shaped, "أزرق") \
  X(plainWhiteSerwal, Shaped, "أبيض سادة") \
  X(plainWhiteSerwalHalf, Shaped, "أبيض سادة") \
  X(plainBrownSunglassesFirstStyle, Shaped, "بني سادة") \
  X(plainBrownSunglassesSecondStyle, Shaped, "بني سادة") \
  X(plainRoundGlassesSecondStyle, Shaped, "دائرية سادة") \
  X(plainRectangularGlassesFirstStyle, Shaped, "مستطيلة سادة") \
  X(plainWhiteThob, Shaped, "أبيض سادة") \
  X(blackNyBaseballHat, Latin, "NY") \
  X(redBintAlbakar, Shaped, "أحمر") \
  X(redEagle, Shaped, "أحمر") \
  X(redKobra, Shaped, "أحمر") \
  X(redLetma, Shaped, "أحمر") \
  X(plainWhiteTaqiah, Shaped, "أبيض سادة") \
  X(redShemagh, Shaped, "أحمر") \
  X(plainWhiteSinglet, Shaped, "أبيض سادة") \
  X(plainWhiteTshirt, Shaped, "أبيض سادة") \
  X(midLightBlue, Shaped, "أزرق متوسط") \
  X(camoGreen, Shaped, "مموه أخضر") \
  X(lightBlueSkyLike, Shaped, "أزرق سماوي") \
  X(blackJeans, Shaped, "أسود بخطوط بيضاء") \
  X(darkBlack, Shaped, "أسود داكن") \
  X(zaity, Shaped, "زيتي") \
  X(darkBlue, Shaped, "أزرق داكن") \
  X(pinkBlackJeans, Shaped, "وردي وأسود") \
  X(terquaizeJeans, Shaped, "فيروزي") \
  X(greyAndBlackLeatherWithPockets, Shaped, "جلد رمادي وأسود بجيوب") \
  X(zelvanTarvexYellow, Shaped, "أصفر زيلفان") \
  X(militaryBrownAndGreen, Shaped, "عسكري بني وأخضر") \
  X(militaryBlue, Shaped, "عسكري أزرق") \
  X(simpleYellowPants, Shaped, "أصفر بسيط") \
  X(zebraPinkBlue, Shaped, "زيبرا وردي وأزرق") \
  X(blackStripes, Shaped, "خطوط سوداء") \
  X(hearts, Shaped, "قلوب") \
  X(alnassr, Shaped, "النصر") \
  X(itihad, Shaped, "الاتحاد") \
  X(chelsea, Shaped, "تشيلسي") \
  X(alain, Shaped, "العين") \
  X(alhilal, Shaped, "الهلال") \
  X(alahliKsa, Shaped, "الأهلي السعودي") \
  X(barca, Shaped, "برشلونة") \
  X(realMadrid, Shaped, "ريال مدريد") \
  X(mcUnited, Shaped, "مانشستر يونايتد") \
  X(juventus, Shaped, "يوفنتوس") \
  X(acMilan, Shaped, "ميلان") \
  X(interMilan, Shaped, "إنتر ميلان") \
  X(qutrah, Shaped, "غترة") \
  X(greenAndWhite, Shaped, "أخضر وأبيض") \
  X(yellowAndBlue, Shaped, "أصفر وأزرق") \
  X(blueAndWhite, Shaped, "أزرق وأبيض") \
  X(yellowAndBlack, Shaped, "أصفر وأسود") \
  X(blackAndOrange, Shaped, "أسود وبرتقالي") \
  X(blackScarf, Shaped, "أسود بالكامل") \
  X(golden, Shaped, "ذهبي") \
  X(silver, Shaped, "فضي") \
  X(holes, Shaped, "مخرمة") \
  X(ahliEmarty, Shaped, "الأهلي الإماراتي") \
  X(halaBelEal, Shaped, "هلا بالعيال") \
  X(joyFace, Shaped, "وجه ضاحك") \
  X(winkFace, Shaped, "وجه غامز") \
  X(jockerFace, Shaped, "الجوكر") \
  X(dragonNest, Shaped, "عش التنين") \
  X(alqadisiahKuwait, Shaped, "القادسية الكويتي") \
  X(mustacheAndTarboosh, Shaped, "شنب وطربوش") \
  X(camryDriftSideways, Shaped, "كامري تفحيط") \
  X(kingCat, Shaped, "القط الملك") \
  X(bayernMunich, Shaped, "بايرن ميونخ") \
  X(angryFace, Shaped, "وجه غاضب") \
  X(peace, Shaped, "سلام") \
  X(trollFace, Shaped, "وجه الترول") \
  X(mirindaCitrus, Shaped, "حمضيات") \
  X(alsaddQatary, Shaped, "السد القطري") \
  X(unamusedFace, Shaped, "وجه منزعج") \
  X(car, Shaped, "سيارات") \
  X(toyota, Latin, "Toyota") \
  X(ford, Latin, "Ford") \
  X(camry, Latin, "Camry") \
  X(hilux, Latin, "Hilux") \
  X(mustang, Latin, "Mustang") \
  X(patrol, Latin, "Patrol") \
  X(accord, Latin, "Accord") \
  X(Takashima4ever2018_1, Latin, "4ever") \
  X(toyotaHilux1990_2, Latin, " Hilux") \
  X(fordMustangShelby2013GT500_3, Latin, "Shelby GT500") \
  X(KumamotoSword2017_5, Latin, "Sword") \
  X(hondaAccord2004_5, Latin, "Accord") \
  X(chevroletCamaroZL12014_6, Latin, "Camaro ZL1") \
  X(toyotaShas2008_7, Latin, "Toyota Shas") \
  X(holdenGts2010_8, Latin, "GTS") \
  X(KangaroosBernhard2017_8, Latin, "Bernhard") \
  X(toyotaJ71Kabsula2013_9, Latin, "Kabsula J71") \
  X(bmwM42014_10, Latin, "M4") \
  X(chevroletCorvette2014_11, Latin, "Corvette C7") \
  X(dodgeChallenger2010_12, Latin, "Challenger") \
  X(fordMustangRTR2016_13, Latin, "Mustang RTR") \
  X(gt862013_14, Latin, "GT86 ハチロク") \
  X(lexusLx5702016_15, Latin, "LX 570") \
  X(AudiR8V10GT2011_16, Latin, "Audi R8") \
  X(MiaMelodic2017_17, Latin, "Melodic") \
  X(HokkaidoOctane2017_4, Latin, "Octane") \
  X(BennyCT2017_18, Latin, "Benny CT") \
  X(HokkaidoZilla2017_19, Latin, "Zilla") \
  X(WayneDestrier2018_20, Latin, "Destrier") \
  X(ElfriedePocketRocket2018_21, Latin, "Pocket Rocket") \
  X(Lambertotifone2018_22, Latin, "Tifone") \
  X(WaynePythonDCR2017_23, Latin, "Python DCR") \
  X(BenjaminWarmbloodshelbster2018_3, Latin, "Warmblood shelbster") \
  X(ElfriedeX63SMG2018_24, Latin, "X63 SMG") \
  X(VittorioMiami2018_25, Latin, "Miami") \
  X(KumamotoXSN2018_26, Latin, "XSN") \
  X(MountainRaptor2018_29, Latin, "Raptor") \
  X(carParts, Shaped, "قطع السيارة") \
  X(wheels, Shaped, "الجنوط") \
  X(color, Shaped, "اللون") \
  X(tent, Shaped, "التظليل") \
  X(writing, Shaped, "الكتابة") \
  X(red, Shaped, "أحمر") \
  X(black, Shaped, "أسود") \
  X(white, Shaped, "أبيض") \
  X(grey, Shaped, "رمادي") \
  X(green, Shaped, "أخضر") \
  X(blue, Shaped, "أزرق") \
  X(yellow, Shaped, "أصفر") \
  X(orange, Shaped, "برتقالي") \
  X(purple, Shaped, "بنفسجي") \
  X(pink, Shaped, "وردي") \
  X(brown, Shaped, "بني") \
  X(windowTent, Shaped, "تظليل النوافذ") \
  X(rim1, Shaped, "جنط 1") \
  X(rim2, Shaped, "جنط 2") \
  X(rim3, Shaped, "جنط 3") \
  X(rim4, Shaped, "جنط 4") \
  X(rim5, Shaped, "جنط 5") \
  X(rim6, Shaped, "جنط 6") \
  X(rearWindowWriting, Shaped, "كتابة الزجاج الخلفي") \
  X(signUp, Shaped, "تسجيل الدخول") \
  X(login, Shaped, "تسجيل الدخول") \
  X(logout, Shaped, "تسجيل الخروج") \
  X(username, Shaped, "اسم المستخدم") \
  X(inputUsernameHere, Shaped, "أدخل اسم المستخدم هنا") \
  X(usernameTipBottom, Shaped, "سيظهر هذا الاسم للاعبين الآخرين") \
  X(enter, Shaped, "دخول") \
  X(usernameUnavailable, Shaped, "اسم المستخدم غير متاح") \
  X(usernameRules, Shaped, "من 1 إلى 12 حرفاً إنجليزياً أو رقماً، دون مسافات") \
  X(infoCenter, Shaped, "مركز المعلومات") \
  X(legend, Shaped, "مفاتيح الخريطه") \
  X(youMustExitCarToEnterShop, Shaped, "يجب أن تنزل من السيارة لدخول المحل") \
  X(carIsLocked, Shaped, "السيارة مقفلة") \
  X(seatOccupied, Shaped, "مفاتيح الخريطه") \
  X(expressFillDescriptionLineOne, Shaped, "هل تريد تعبئة الخزان فوراً أينما كنت؟") \
  X(expressFillDescriptionLineTwo, Shaped, "دون الذهاب إلى المحطة") \
  X(carOwnerLeftRoom, Shaped, "صاحب السيارة غادر الغرفة") \
  X(carOwnerWentToCarShop, Shaped, "صاحب السيارة ذهب إلى محل السيارات") \
  X(jailbrokenDevicesWarningLine1, Shaped, "تم اكتشاف جهاز معدل النظام") \
  X(jailbrokenDevicesWarningLine2, Shaped, "قد لا تعمل اللعبة بشكل صحيح") \
  X(warning, Shaped, "تنبيه") \
  X(zberiah, Shaped, "زبيرية") \
  X(slippers, Shaped, "شباشب") \
  X(roomNameInformation, Shaped, "شباشب") \
  X(driftInformation, Shaped, "شباشب") \
  X(blockInformation, Shaped, "شباشب") \
  X(kickInformationLine1, Shaped, "شباشب") \
  X(kickInformationLine2, Shaped, "شباشب") \
  X(kickInformationLine3, Shaped, "شباشب") \
  X(AnotherUserIsPlaying, Shaped, "شباشب") \
  X(keepUsernameOrCreateNew, Shaped, "شباشب") \
  X(drift, Shaped, "شباشب") \
  X(playersList, Shaped, "شباشب") \
  X(googleLogoutDescription, Shaped, "هل تريد تسجيل الخروج؟") \
  X(signInConflictTittleAndroid, Shaped, "تعارض في الحساب") \
  X(signInConflictTittleiOS, Shaped, "تعارض في الحساب") \
  X(signInConflictDescription, Shaped, "هل تريد المتابعة باسم") \
  X(signInConflictDescriptionWarning, Shaped, "سيتم استبدال بيانات هذا الجهاز") \
  X(sameUserActiveDescriptionText, Shaped, "هذا الحساب قيد الاستخدام على جهاز آخر") \
  X(disconnectedFromServerPopUpDescriptionText, Shaped, "انقطع الاتصال بالخادم") \
  X(maintenanceDescriptionText, Shaped, "اللعبة تحت الصيانة حالياً، حاول لاحقاً") \
  X(bannedDescriptionText, Shaped, "لقد تم حظر حسابك, لا يمكنك تسجيل الدخول حالياً") \
  X(unsupportedDeviceDescriptionText, Shaped, "لقد تم حظر حسابك, لا يمكنك تسجيل الدخول حالياً") \
  X(skip, Shaped, " ") \
  X(finish, Shaped, " ") \
  X(tutorialCardOneTitle, Shaped, " ") \
  X(tutorialCardOneDescription, Shaped, " ") \
  X(tutorialCardTwoTitle, Shaped, " ") \
  X(tutorialCardTwoDescription, Shaped, " ") \
  X(tutorialCardThreeTitle, Shaped, "  ") \
  X(tutorialCardThreeDescription, Shaped, " ") \
  X(quitGameQuestionString, Shaped, "هل تريد الخروج من اللعبة؟")
// clang-format on
