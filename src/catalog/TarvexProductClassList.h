/*
 * Holds the product tree as rows that a caller expands with two macros of its own, one for names
 * from the strings table and one for fixed names. The same rows thus yield different code, such as
 * class records and the list of all classes, without drifting apart. Ids come from the Number
 * column, not from a row's position: car numbers go from 26 to 29, so MountainRaptor2018_29 is
 * 2-1-1-29. Siblings need different numbers, or their ids would collide. A new row four levels
 * deep is an item class, and the catalog check reports it until a product is registered for it.
 */
#pragma once
// The product class tree, as lists for the class declarations and the class registry, in the
// order a class can be declared (every parent before its children):
//   X(Class, Parent, Number, NameKey)   the name is the strings-table entry NameKey
//   L(Class, Parent, Number, "Name")    the name is that literal, in every language
// allCars_1, serwal_2 and serwalHalf_3 carry fields of their own and are declared by hand
// between the lists (TarvexProductClasses.h).
// clang-format off
#define TARVEX_CARS_ROOT_CLASSES(X, L) \
  X(cars_2, TarvexProduct, 2, alking) \
  X(carList_1, cars_2, 1, car)

// after allCars_1
#define TARVEX_CAR_CLASSES(X, L) \
  X(Takashima4ever2018_1, allCars_1, 1, Takashima4ever2018_1) \
  X(toyotaHilux1990_2, allCars_1, 2, toyotaHilux1990_2) \
  X(BenjaminWarmbloodshelbster2018_3, allCars_1, 3, BenjaminWarmbloodshelbster2018_3) \
  X(HokkaidoOctane2017_4, allCars_1, 4, HokkaidoOctane2017_4) \
  X(KumamotoSword2017_5, allCars_1, 5, KumamotoSword2017_5) \
  X(chevroletCamaroZL12014_6, allCars_1, 6, chevroletCamaroZL12014_6) \
  X(toyotaShas2008_7, allCars_1, 7, toyotaShas2008_7) \
  X(KangaroosBernhard2017_8, allCars_1, 8, KangaroosBernhard2017_8) \
  X(toyotaJ71Kabsula2013_9, allCars_1, 9, toyotaJ71Kabsula2013_9) \
  X(bmwM42014_10, allCars_1, 10, bmwM42014_10) \
  X(chevroletCorvette2014_11, allCars_1, 11, chevroletCorvette2014_11) \
  X(dodgeChallenger2010_12, allCars_1, 12, dodgeChallenger2010_12) \
  X(fordMustangRTR2016_13, allCars_1, 13, fordMustangRTR2016_13) \
  X(gt862013_14, allCars_1, 14, gt862013_14) \
  X(lexusLx5702016_15, allCars_1, 15, lexusLx5702016_15) \
  X(AudiR8V10GT2011_16, allCars_1, 16, AudiR8V10GT2011_16) \
  X(MiaMelodic2017_17, allCars_1, 17, MiaMelodic2017_17) \
  X(BennyCT2017_18, allCars_1, 18, BennyCT2017_18) \
  X(HokkaidoZilla2017_19, allCars_1, 19, HokkaidoZilla2017_19) \
  X(WayneDestrier2018_20, allCars_1, 20, WayneDestrier2018_20) \
  X(ElfriedePocketRocket2018_21, allCars_1, 21, ElfriedePocketRocket2018_21) \
  X(Lambertotifone2018_22, allCars_1, 22, Lambertotifone2018_22) \
  X(WaynePythonDCR2017_23, allCars_1, 23, WaynePythonDCR2017_23) \
  X(ElfriedeX63SMG2018_24, allCars_1, 24, ElfriedeX63SMG2018_24) \
  X(VittorioMiami2018_25, allCars_1, 25, VittorioMiami2018_25) \
  X(KumamotoXSN2018_26, allCars_1, 26, KumamotoXSN2018_26) \
  X(MountainRaptor2018_29, allCars_1, 29, MountainRaptor2018_29)

// Kept apart from the clothing list because serwal_2 and serwalHalf_3 stand between them: both
// derive from bottom_1, declared here, and are parents of rows there, such as plainWhiteSerwal_1.
// Expanding the clothing list earlier would name parents that do not exist yet. Depth sets the
// role of a row: character_3 is a top class, bottom_1 a slot and jeans_1 a sub-category, whose
// items follow in the clothing list, so blueJeans_1 becomes 3-1-1-1 and plainWhiteSerwal_1 becomes
// 3-1-2-1. A key may serve several rows: alking names both character_3 and cars_2, and black names
// blackEagle_2 as well as blackKobra_2.
#define TARVEX_CHARACTER_ROOT_CLASSES(X, L) \
  X(character_3, TarvexProduct, 3, alking) \
  X(bottom_1, character_3, 1, bottom) \
  X(jeans_1, bottom_1, 1, jeans)

// after serwal_2 and serwalHalf_3
#define TARVEX_CLOTHING_CLASSES(X, L) \
  X(face_2, character_3, 2, face) \
  X(glassesFirstStyle_1, face_2, 1, glassesFirstStyle) \
  X(sunglassesFirstStyle_2, face_2, 2, sunglassesFirstStyle) \
  X(sunglassesSecondStyle_3, face_2, 3, sunglassesSecondStyle) \
  X(glassesSecondStyle_4, face_2, 4, glassesSecondStyle) \
  X(fullBody_3, character_3, 3, fullBody) \
  X(thob_1, fullBody_3, 1, thob) \
  X(head_4, character_3, 4, head) \
  X(baseballHat_1, head_4, 1, baseballHat) \
  X(bintAlbakar_2, head_4, 2, bintAlbakar) \
  X(eagle_3, head_4, 3, eagle) \
  X(kobra_4, head_4, 4, kobra) \
  X(letma_5, head_4, 5, letma) \
  X(taqiah_6, head_4, 6, taqiah) \
  X(shoulder_5, character_3, 5, shoulder) \
  X(shemagh_1, shoulder_5, 1, shemagh) \
  X(top_6, character_3, 6, top) \
  X(singlet_1, top_6, 1, singlet) \
  X(tshirt_2, top_6, 2, tshirt) \
  X(feet_7, character_3, 7, feet) \
  X(sportShoes_1, feet_7, 1, sportShoes) \
  X(zberiah_2, feet_7, 2, zberiah) \
  X(slippers_3, feet_7, 3, slippers) \
  X(blueJeans_1, jeans_1, 1, bluejeans) \
  X(blackWithWhiteStripesJeans_2, jeans_1, 2, blackJeans) \
  X(camoGreenJeans_3, jeans_1, 3, camoGreen) \
  X(darkBlackJeans_4, jeans_1, 4, darkBlack) \
  X(lightBlueJeans_5, jeans_1, 5, lightBlueSkyLike) \
  X(darkBlueJeans_6, jeans_1, 6, darkBlue) \
  X(midLightBlueJeans_7, jeans_1, 7, midLightBlue) \
  X(pinkBlackJeans_8, jeans_1, 8, pinkBlackJeans) \
  X(terquaizeJeans_9, jeans_1, 9, terquaizeJeans) \
  X(zaityJeans_10, jeans_1, 10, zaity) \
  X(plainWhiteSerwal_1, serwal_2, 1, plainWhiteSerwal) \
  X(greyAndBlackLeatherWithPocketsSerwal_2, serwal_2, 2, greyAndBlackLeatherWithPockets) \
  X(zelvanTarvexYellowSerwal_3, serwal_2, 3, zelvanTarvexYellow) \
  X(militaryBlueSerwal_4, serwal_2, 4, militaryBlue) \
  X(militaryBrownAndGreenSerwal_5, serwal_2, 5, militaryBrownAndGreen) \
  X(simpleYellowPantsSerwal_6, serwal_2, 6, simpleYellowPants) \
  X(plainWhiteSerwalHalf_1, serwalHalf_3, 1, plainWhiteSerwalHalf) \
  X(blackStripesSerwalHalf_2, serwalHalf_3, 2, blackStripes) \
  X(heartsSerwalHalf_3, serwalHalf_3, 3, hearts) \
  X(zebraPinkBlueSerwalHalf_4, serwalHalf_3, 4, zebraPinkBlue) \
  X(plainRectangularGlassesFirstStyle_1, glassesFirstStyle_1, 1, plainRectangularGlassesFirstStyle) \
  X(plainBrownSunglassesFirstStyle_1, sunglassesFirstStyle_2, 1, plainBrownSunglassesFirstStyle) \
  X(plainBrownSunglassesSecondStyle_1, sunglassesSecondStyle_3, 1, plainBrownSunglassesSecondStyle) \
  X(plainRoundGlassesSecondStyle_1, glassesSecondStyle_4, 1, plainRoundGlassesSecondStyle) \
  X(plainWhiteThob_1, thob_1, 1, plainWhiteThob) \
  X(blackNyBaseballHat_1, baseballHat_1, 1, blackNyBaseballHat) \
  L(aBaseballHat_2, baseballHat_1, 2, "A") \
  X(acMilanBaseballHat_3, baseballHat_1, 3, acMilan) \
  X(alahliKsaBaseballHat_4, baseballHat_1, 4, alahliKsa) \
  X(alainBaseballHat_5, baseballHat_1, 5, alain) \
  X(alhilalBaseballHat_6, baseballHat_1, 6, alhilal) \
  X(alnassrBaseballHat_7, baseballHat_1, 7, alnassr) \
  X(barcaBaseballHat_8, baseballHat_1, 8, barca) \
  X(chelseaBaseballHat_9, baseballHat_1, 9, chelsea) \
  X(interMilanBaseballHat_10, baseballHat_1, 10, interMilan) \
  X(itihadBaseballHat_11, baseballHat_1, 11, itihad) \
  X(juventusBaseballHat_12, baseballHat_1, 12, juventus) \
  L(laBaseballHat_13, baseballHat_1, 13, "LA") \
  X(mcUnitedBaseballHat_14, baseballHat_1, 14, mcUnited) \
  L(pBaseballHat_15, baseballHat_1, 15, "P") \
  X(realMadridBaseballHat_16, baseballHat_1, 16, realMadrid) \
  X(redBintAlbakar_1, bintAlbakar_2, 1, redBintAlbakar) \
  X(blackBintAlbakar_2, bintAlbakar_2, 2, black) \
  X(whiteBintAlbakar_3, bintAlbakar_2, 3, white) \
  X(qutrahBintAlbakar_4, bintAlbakar_2, 4, qutrah) \
  X(redEagle_1, eagle_3, 1, redEagle) \
  X(blackEagle_2, eagle_3, 2, black) \
  X(whiteEagle_3, eagle_3, 3, white) \
  X(qutrahEagle_4, eagle_3, 4, qutrah) \
  X(redKobra_1, kobra_4, 1, redKobra) \
  X(blackKobra_2, kobra_4, 2, black) \
  X(whiteKobra_3, kobra_4, 3, white) \
  X(qutrahKobra_4, kobra_4, 4, qutrah) \
  X(redLetma_1, letma_5, 1, redLetma) \
  X(allBlackLetma_2, letma_5, 2, blackScarf) \
  X(blackLetma_3, letma_5, 3, black) \
  X(blueAndWhiteLetma_4, letma_5, 4, blueAndWhite) \
  X(greenAndWhiteLetma_5, letma_5, 5, greenAndWhite) \
  X(qutrahLetma_6, letma_5, 6, qutrah) \
  X(whiteLetma_7, letma_5, 7, white) \
  X(yellowAndBlackLetma_8, letma_5, 8, yellowAndBlack) \
  X(yellowAndBlueLetma_9, letma_5, 9, yellowAndBlue) \
  X(pinkLetma_10, letma_5, 10, pink) \
  X(plainWhiteTaqiah_1, taqiah_6, 1, plainWhiteTaqiah) \
  X(goldenTaqiah_2, taqiah_6, 2, golden) \
  X(holesTaqiah_3, taqiah_6, 3, holes) \
  X(silverTaqiah_4, taqiah_6, 4, silver) \
  X(redShemagh_1, shemagh_1, 1, redShemagh) \
  X(blackShemagh_2, shemagh_1, 2, black) \
  X(whiteShemagh_3, shemagh_1, 3, white) \
  X(qutrahShemagh_4, shemagh_1, 4, qutrah) \
  X(plainWhiteSinglet_1, singlet_1, 1, plainWhiteSinglet) \
  X(plainBlackSinglet_2, singlet_1, 2, black) \
  X(plainRedSinglet_3, singlet_1, 3, red) \
  X(plainWhiteTshirt_1, tshirt_2, 1, plainWhiteTshirt) \
  X(acMilanTshirt_2, tshirt_2, 2, acMilan) \
  X(alhilalTshirt_3, tshirt_2, 3, alhilal) \
  X(alahliTshirt_4, tshirt_2, 4, alahliKsa) \
  X(alahliEmartyTshirt_5, tshirt_2, 5, ahliEmarty) \
  X(alainEmartyTshirt_6, tshirt_2, 6, alain) \
  X(alnassrTshirt_7, tshirt_2, 7, alnassr) \
  X(alqadisiahKuwaitTshirt_8, tshirt_2, 8, alqadisiahKuwait) \
  X(alsaddQataryTshirt_9, tshirt_2, 9, alsaddQatary) \
  X(angryEmojiTshirt_10, tshirt_2, 10, angryFace) \
  X(barcaTshirt_11, tshirt_2, 11, barca) \
  X(bayernMunichTshirt_12, tshirt_2, 12, bayernMunich) \
  X(camryDriftSidewaysTshirt_13, tshirt_2, 13, camryDriftSideways) \
  X(catTshirt_14, tshirt_2, 14, kingCat) \
  X(chelseaTshirt_15, tshirt_2, 15, chelsea) \
  X(interMilanTshirt_16, tshirt_2, 16, interMilan) \
  X(ittihadTshirt_17, tshirt_2, 17, itihad) \
  X(joyEmojiTshirt_18, tshirt_2, 18, joyFace) \
  X(juventuseTshirt_19, tshirt_2, 19, juventus) \
  X(mcUnitedTshirt_20, tshirt_2, 20, mcUnited) \
  X(mirindaCitriusTshirt_21, tshirt_2, 21, mirindaCitrus) \
  X(mustacheAndTarbooshTshirt_22, tshirt_2, 22, mustacheAndTarboosh) \
  X(peaceTshirt_23, tshirt_2, 23, peace) \
  X(realMadridTshirt_24, tshirt_2, 24, realMadrid) \
  X(redHalaPeaceTshirt_25, tshirt_2, 25, halaBelEal) \
  X(trollFaceTshirt_26, tshirt_2, 26, trollFace) \
  X(unamusedTshirt_27, tshirt_2, 27, unamusedFace) \
  X(winkEmojiTshirt_28, tshirt_2, 28, winkFace) \
  X(jockerTshirt_29, tshirt_2, 29, jockerFace) \
  X(dragonNestTshirt_30, tshirt_2, 30, dragonNest) \
  X(sportShoesBlackAndOrange_1, sportShoes_1, 1, blackAndOrange) \
  X(sportShoesWhiteAndGreen_2, sportShoes_1, 2, greenAndWhite) \
  X(sportShoesWhiteAndBlue_3, sportShoes_1, 3, blueAndWhite) \
  X(zberiahBrown_1, zberiah_2, 1, brown) \
  X(plainSlippers_1, slippers_3, 1, brown)

// clang-format on
