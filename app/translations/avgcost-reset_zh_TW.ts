<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_TW">
<context>
    <name>avgcost::CostChangeTab</name>
    <message>
        <source>reset %1, failed %2, changed by more than 1 %: %3, total stock value change: %4</source>
        <translation>重置 %1 項，失敗 %2 項，成本變動超過 1% 者 %3 項，庫存金額變動合計 %4</translation>
    </message>
</context>
<context>
    <name>avgcost::MaskedDateEdit</name>
    <message>
        <source>Enter the four digits of the year, or clear the date.</source>
        <translation>請輸入完整的四位數年份，或清除日期。</translation>
    </message>
</context>
<context>
    <name>avgcost::TFormAvgCostReSet</name>
    <message>
        <source>The suite settings could not be read:
%1</source>
        <translation>無法讀取系統設定：
%1</translation>
    </message>
    <message>
        <source>The database could not be reached:
%1</source>
        <translation>無法連接資料庫：
%1</translation>
    </message>
    <message>
        <source>The stock triggers that an interrupted reset left off could not be switched on again:
%1</source>
        <translation>前次重置未完成時停用的庫存觸發程序無法重新啟用：
%1</translation>
    </message>
    <message>
        <source>Switching the stock triggers on again failed: %1. The next start of either program, or the next run, switches them on again.</source>
        <translation>庫存觸發程序重新啟用失敗：%1。下次啟動本視窗或批次程式，或下次重置時，會再重新啟用。</translation>
    </message>
    <message>
        <source>The run could not start:
%1</source>
        <translation>重置作業無法開始：
%1</translation>
    </message>
    <message>
        <source>No run: the suite settings %1 could not be read when the window opened (%2). Correct the file (it must hold the fields Cost_Tax, PRICE_DOT, ADD_PROD and REP_TITLE) and start the program again. Nothing was changed.</source>
        <translation>無法重置：開啟視窗時無法讀取系統設定 %1（%2）。請修正該檔案（須含 Cost_Tax、PRICE_DOT、ADD_PROD 及 REP_TITLE 欄位）後重新啟動程式。資料未做任何變更。</translation>
    </message>
    <message>
        <source>No run: the year of the specified date %1 is not complete. Enter its four digits, or clear the date. Nothing was changed.</source>
        <translation>無法重置：指定日期 %1 的年份不完整。請輸入四位數年份，或清除日期。資料未做任何變更。</translation>
    </message>
    <message>
        <source>The run was stopped before the first product.</source>
        <translation>重置作業已在第一項商品之前停止。</translation>
    </message>
    <message>
        <source>Products that failed: %1 (their errors are in Error_Log)</source>
        <translation>重置失敗的商品：%1 項（錯誤見 Error_Log）</translation>
    </message>
    <message>
        <source>The run ended with an error:
%1</source>
        <translation>重置作業因錯誤而結束：
%1</translation>
    </message>
    <message>
        <source>cause: %1</source>
        <translation>原因：%1</translation>
    </message>
    <message>
        <source>A reset is running. Stop it and close the window once its closing steps are done?</source>
        <translation>重置作業正在執行。要停止它，並在收尾步驟完成後關閉視窗嗎？</translation>
    </message>
    <message>
        <source>preparing...</source>
        <translation>準備中...</translation>
    </message>
    <message>
        <source>stopping...</source>
        <translation>停止中...</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>已停止</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>失敗</translation>
    </message>
</context>
<context>
    <name>avgcost::ProgressCaption</name>
    <message>
        <source>%1 / %2 products  %3/s  left %4</source>
        <translation>%1 / %2 件商品  %3/秒  剩餘 %4</translation>
    </message>
</context>
</TS>
