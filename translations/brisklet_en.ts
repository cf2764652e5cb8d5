<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>Exercise</name>
    <message numerus="yes">
        <source>%1 reps</source>
        <translation>
            <numerusform>%1 rep</numerusform>
            <numerusform>%1 reps</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1 seconds</source>
        <translation>
            <numerusform>%1 second</numerusform>
            <numerusform>%1 seconds</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>MenuContentPresenter</name>
    <message numerus="yes">
        <source>Current streak: %1 day(s) with all goals met</source>
        <translation>
            <numerusform>Current streak: %1 day with all goals met</numerusform>
            <numerusform>Current streak: %1 days with all goals met</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>StatisticsView</name>
    <message numerus="yes">
        <source>%1 of %2 nudge(s)</source>
        <translation>
            <numerusform>%1 of %2 nudge</numerusform>
            <numerusform>%1 of %2 nudges</numerusform>
        </translation>
    </message>
</context>
</TS>
